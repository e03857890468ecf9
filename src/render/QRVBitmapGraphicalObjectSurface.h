// The bitmap surface of one graphical object: repainted by the object (or copied from a source surface)
// and composed by the object into its parent.
#pragma once

#include "render/QRVBitmapObjectSurface.h"

class QRVSurfaceObject;

class QRVBitmapGraphicalObjectSurface : public QRVBitmapObjectSurface {
public:
    QRVBitmapGraphicalObjectSurface(QRVSurfaceObject& object, bool forceMask, bool forceDib,
                                    QRVSurfaceOwner* ownerView, int32_t depth, int32_t composeFlag,
                                    QRVDrawingSurface* parent);

    void PaintRect(const QRVRect& rect) override;
    void DrawTo(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* secondMask,
                QRVGraphicsContext* target, int32_t transparency) override;
    void ForwardUpdate(const QRVRect& rect) override;
    // Never more than twice the parent bitmap's size in either direction.
    QRVRect GetBounds() const override;

    // Not owned; null paints through the object again.
    void SetSourceSurface(QRVBitmapObjectSurface* source) { m_source = source; }
    QRVSurfaceObject& GetObject() const { return m_object; }

private:
    void ClearMask(const QRVRect& rect);

    QRVSurfaceObject& m_object;
    int32_t m_composeFlag;
    QRVBitmapObjectSurface* m_source = nullptr;
};
