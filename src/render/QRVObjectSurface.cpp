/*
 * Notes a dirty rectangle on the surface itself and then on its parent, if any; invalidating
 * everything takes the same path.
 */
#include "render/QRVObjectSurface.h"

void QRVObjectSurface::AddDirtyRect(const QRVRect& rect) {
    QRVDrawingSurface::AddDirtyRect(rect);
    if (m_parent)
        m_parent->AddDirtyRect(rect);
}

void QRVObjectSurface::InvalidateAll() {
    AddDirtyRect(m_bounds);
}

void QRVObjectSurface::ForwardUpdate(const QRVRect& rect) {
    if (m_parent)
        m_parent->AddDirtyRect(rect);
}
