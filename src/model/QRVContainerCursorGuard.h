// Holds one walk's cursor of a tree node, so that every way out of the walk gives the cursor back.
#pragma once

#include <cstdint>

class QRVRecursiveObjectContainer;

class QRVContainerCursorGuard {
public:
    explicit QRVContainerCursorGuard(QRVRecursiveObjectContainer& container) : m_container(container) {}
    QRVContainerCursorGuard(const QRVContainerCursorGuard&) = delete;
    QRVContainerCursorGuard& operator=(const QRVContainerCursorGuard&) = delete;
    ~QRVContainerCursorGuard();

    // Throws std::logic_error when the node's five cursors are all held by other walks.
    void Acquire();
    void Release();

    bool IsAcquired() const { return m_acquired; }
    int32_t GetCursor() const { return m_cursor; }

private:
    bool m_acquired = false;
    int32_t m_cursor = -1;
    QRVRecursiveObjectContainer& m_container;
};
