// Holds one walk's cursor of a list, so that an exception leaving the walk gives the cursor back.
#pragma once

#include "foundation/KXListBase.h"

class KXListIterationGuard {
public:
    explicit KXListIterationGuard(KXListBase& list) : m_list(list) {}
    KXListIterationGuard(const KXListIterationGuard&) = delete;
    KXListIterationGuard& operator=(const KXListIterationGuard&) = delete;
    ~KXListIterationGuard();

    void Begin();
    void End();
    // Keeps the list busy until the guard goes, beyond the walk itself.
    void Lock();

    int32_t GetCursor() const { return m_cursor; }
    bool IsActive() const { return m_active; }

private:
    KXListBase& m_list;
    int32_t m_cursor = -1;
    bool m_active = false;
    bool m_extraLock = false;
};
