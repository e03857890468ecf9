// A layer of a page's drawing: the dirty rectangles it repaints when flushed, and its bounds.
#pragma once

#include "foundation/QRVRect.h"
#include "render/QRVBitmapBackend.h"

#include <cstdint>
#include <vector>

class QRVGraphicsContext;

class QRVDrawingSurface : public QRVBitmapBackend {
public:
    QRVDrawingSurface() = default;
    ~QRVDrawingSurface() override = default;
    QRVDrawingSurface(const QRVDrawingSurface&) = delete;
    QRVDrawingSurface& operator=(const QRVDrawingSurface&) = delete;

    // Merged into the most recent listed rectangle it overlaps, else listed as new.
    virtual void AddDirtyRect(const QRVRect& rect);
    virtual void InvalidateAll();
    // Paints every listed rectangle that meets the bounds, oldest first, then forgets them all.
    virtual void Flush();
    virtual POINT GetPosition() const;
    virtual void MoveTo(const POINT& point);
    virtual void SetBounds(const QRVRect& rect);
    virtual QRVGraphicsContext* GetContext() = 0;
    void LockMaskBits(uint8_t**, BITMAPINFOHEADER**, QRVRect&) override {}
    // Moves the rectangle's pixels by (dx, dy) where the owner can (a window) and answers the part left
    // uncovered; bitmaps move nothing and answer the rectangle unchanged.
    virtual QRVRect ScrollRect(const QRVRect& rect, int32_t dx, int32_t dy) = 0;
    virtual void PaintRect(const QRVRect& rect) = 0;

    // In the parent's coordinates; the unset rectangle when new.
    const QRVRect& GetSurfaceBounds() const { return m_bounds; }
    const std::vector<QRVRect>& GetDirtyRects() const { return m_dirty; }

protected:
    QRVRect m_bounds;

private:
    std::vector<QRVRect> m_dirty;
};
