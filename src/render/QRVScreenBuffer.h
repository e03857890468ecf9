// The off-screen bitmap of a view's whole page: repaints dirty rectangles from the page's objects, copies
// them into the window, and gives the window over to a running page transition.
#pragma once

#include "render/QRVBitmapObjectSurface.h"

#include <memory>

class QRVFX;
class QRVSurfaceOwner;

class QRVScreenBuffer : public QRVBitmapObjectSurface {
public:
    // Without a mask; the parent is the view's own surface.
    QRVScreenBuffer(QRVSurfaceOwner* view, const QRVRect& bounds, bool forceDib);
    ~QRVScreenBuffer() override;

    // A finished transition goes first.
    void Flush() override;
    // Draws the page's objects from the topmost opaque one that covers the rectangle upward.
    void PaintRect(const QRVRect& rect) override;
    // Flushes, then copies into the target (the view's window context when null).
    virtual void CopyToWindow(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* target,
                              QRVGraphicsContext* secondMask);

    // The running transition paints in place of the buffer.
    void CopyTo(const QRVRect& source, const QRVRect& dest);
    // Without flushing: the window repaints what the buffer already holds.
    void BlitTo(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext& target);
    bool IsTransitionDone();
    // The buffer owns the effect from here on.
    void SetTransition(QRVFX* effect);
    QRVFX* GetTransition() const { return m_transition.get(); }

private:
    void DropFinishedTransition();

    std::unique_ptr<QRVFX> m_transition;
};
