// A drawing surface inside another: every invalidation is forwarded to the parent surface.
#pragma once

#include "render/QRVDrawingSurface.h"

class QRVGraphicsContext;

class QRVObjectSurface : public QRVDrawingSurface {
public:
    explicit QRVObjectSurface(QRVDrawingSurface* parent) : m_parent(parent) {}

    // All surfaces of a page use page coordinates: the parent gets the same rectangle.
    void AddDirtyRect(const QRVRect& rect) override;
    void InvalidateAll() override;
    // Copies the surface's pixels into the target (the parent's context when null).
    virtual void DrawTo(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* secondMask,
                        QRVGraphicsContext* target, int32_t transparency) = 0;
    // The parent alone learns of the rectangle.
    virtual void ForwardUpdate(const QRVRect& rect);

    QRVDrawingSurface* GetParent() const { return m_parent; }

protected:
    QRVDrawingSurface* m_parent;
};
