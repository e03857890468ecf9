#include "render/QRVDrawingSurface.h"

namespace {

bool OverlapsWithArea(const QRVRect& a, const QRVRect& b) {
    QRVRect common;
    return common.SetIntersection(a, b) && common.GetWidth() > 0 && common.GetHeight() > 0;
}

} // namespace

void QRVDrawingSurface::AddDirtyRect(const QRVRect& rect) {
    // One union with the newest overlapping rectangle keeps merging cheap; the grown rectangle is not
    // merged again with the others.
    for (auto listed = m_dirty.rbegin(); listed != m_dirty.rend(); ++listed) {
        if (OverlapsWithArea(*listed, rect)) {
            QRVRect merged;
            merged.SetUnion(*listed, rect);
            *listed = merged;
            return;
        }
    }
    m_dirty.push_back(rect);
}

void QRVDrawingSurface::InvalidateAll() {
    AddDirtyRect(m_bounds);
}

void QRVDrawingSurface::Flush() {
    // By index: a rectangle added while painting is painted in this same flush.
    for (size_t index = 0; index < m_dirty.size(); ++index) {
        const QRVRect rect = m_dirty[index];
        if (OverlapsWithArea(rect, m_bounds))
            PaintRect(rect);
    }
    m_dirty.clear();
}

POINT QRVDrawingSurface::GetPosition() const {
    return POINT{m_bounds.left, m_bounds.top};
}

void QRVDrawingSurface::MoveTo(const POINT& point) {
    // The size moved to the point, in the rectangle's wrapping arithmetic.
    m_bounds = QRVRect(0, 0, m_bounds.GetWidth(), m_bounds.GetHeight()).GetTranslated(point.x, point.y);
}

void QRVDrawingSurface::SetBounds(const QRVRect& rect) {
    m_bounds = rect;
}
