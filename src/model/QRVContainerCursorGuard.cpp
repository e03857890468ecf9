/*
 * Pairs each acquired cursor with one EndWalk.
 */
#include "model/QRVContainerCursorGuard.h"

#include "model/QRVRecursiveObjectContainer.h"

QRVContainerCursorGuard::~QRVContainerCursorGuard() {
    try {
        Release();
    } catch (...) {
    }
}

void QRVContainerCursorGuard::Acquire() {
    Release();
    m_cursor = m_container.AcquireCursor();
    m_acquired = true;
}

void QRVContainerCursorGuard::Release() {
    if (!m_acquired)
        return;
    // Cleared first, so that the destructor does not repeat an EndWalk that threw.
    m_acquired = false;
    m_container.EndWalk(m_cursor);
    m_cursor = -1;
}
