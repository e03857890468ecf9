// The graphical object as the drawing surfaces see it: where it is, whether it hides what lies below, and
// how it draws, paints and composes itself.
#pragma once

#include "foundation/QRVRect.h"

#include <cstdint>

class QRVBitmapGraphicalObjectSurface;
class QRVGraphicsContext;

class QRVSurfaceObject {
public:
    virtual ~QRVSurfaceObject() = default;

    // In page coordinates.
    virtual QRVRect GetCurrentRect() const = 0;
    virtual bool IsNotOpaque() const = 0;
    virtual bool IsVisible() const = 0;
    // Into a parent's context, inside the clip.
    virtual void Draw(const QRVRect& clip, QRVGraphicsContext& context) = 0;
    // Its content into its own surface's context.
    virtual void PaintContent(QRVGraphicsContext& context, const QRVRect& clip) = 0;
    // Shadow, translucency and key colour as the object wants them.
    virtual void ComposeSurface(QRVBitmapGraphicalObjectSurface& surface, QRVGraphicsContext& target,
                                const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* secondMask,
                                int32_t transparency) = 0;
    virtual QRVRect MapToParent(const QRVRect& rect) const = 0;
};
