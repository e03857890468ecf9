#include "foundation/KXListIterationGuard.h"

KXListIterationGuard::~KXListIterationGuard() {
    if (m_extraLock)
        m_list.Unlock();
    End();
}

void KXListIterationGuard::Begin() {
    // A second Begin restarts the walk rather than leaking the first cursor.
    End();
    m_list.TakeCursor(m_cursor);
    m_active = true;
}

void KXListIterationGuard::End() {
    if (!m_active)
        return;
    m_list.ReleaseCursor(m_cursor);
    m_active = false;
    m_cursor = -1;
}

void KXListIterationGuard::Lock() {
    if (m_extraLock)
        return;
    m_list.Lock();
    m_extraLock = true;
}
