/*
 * Keeps one graphical object's picture in a bitmap of its own and passes it on to the parent
 * surface. PaintRect fills the bitmap, from the source surface if one is set and otherwise through
 * the object. DrawTo then copies it plainly or, when the compose flag is set, hands the work to
 * the object. ForwardUpdate reports changed areas to the parent under the same flag.
 */
#include "render/QRVBitmapGraphicalObjectSurface.h"

#include "render/QRVGraphicsContext.h"
#include "render/QRVSurfaceObject.h"
#include "render/QRVSurfaceOwner.h"

#include <algorithm>

QRVBitmapGraphicalObjectSurface::QRVBitmapGraphicalObjectSurface(QRVSurfaceObject& object, bool forceMask,
                                                                 bool forceDib, QRVSurfaceOwner* ownerView,
                                                                 int32_t depth, int32_t composeFlag,
                                                                 QRVDrawingSurface* parent)
    : QRVBitmapObjectSurface(object.GetCurrentRect(),
                             forceMask || (ownerView && ownerView->UsesMaskSurfaces()), false, depth,
                             ownerView, parent),
      m_object(object), m_composeFlag(composeFlag) {
    // Runs here and not in the base constructor, where Build would still call the base GetBounds
    // and miss the size limit.
    ChooseKind(forceDib);
    Build();
}

QRVRect QRVBitmapGraphicalObjectSurface::GetBounds() const {
    QRVRect bounds = m_bounds;
    const auto* parent = dynamic_cast<const QRVBitmapObjectSurface*>(m_parent);
    if (!parent)
        return bounds;
    const QRVRect parentBounds = parent->GetBounds();
    // With a parent 100 wide, an object 500 wide gets 200. The left and top edges stay put.
    bounds.right = std::min(bounds.right, bounds.left + 2 * parentBounds.GetWidth());
    bounds.bottom = std::min(bounds.bottom, bounds.top + 2 * parentBounds.GetHeight());
    return bounds;
}

void QRVBitmapGraphicalObjectSurface::ClearMask(const QRVRect& rect) {
    if (HasMask())
        GetContext()->ClearMaskRect(rect);
}

void QRVBitmapGraphicalObjectSurface::PaintRect(const QRVRect& rect) {
    if (m_source) {
        m_source->Flush();
        ClearMask(rect);
        m_source->DrawTo(rect, rect, nullptr, GetContext(), 0);
        return;
    }
    ClearMask(rect);
    m_object.PaintContent(*GetContext(), rect);
}

void QRVBitmapGraphicalObjectSurface::DrawTo(const QRVRect& source, const QRVRect& dest,
                                             QRVGraphicsContext* secondMask, QRVGraphicsContext* target,
                                             int32_t transparency) {
    if (!m_composeFlag) {
        QRVBitmapObjectSurface::DrawTo(source, dest, secondMask, target, transparency);
        return;
    }
    if (!target && m_parent)
        target = m_parent->GetContext();
    // With neither a target nor a parent nothing is composed, but the context is still released.
    if (target)
        m_object.ComposeSurface(*this, *target, source, dest, secondMask, transparency);
    ReleaseContext();
}

void QRVBitmapGraphicalObjectSurface::ForwardUpdate(const QRVRect& rect) {
    if (!m_parent)
        return;
    // A composed object's rect is mapped to the parent first; a plain one already uses the
    // parent's coordinates.
    m_parent->AddDirtyRect(m_composeFlag ? m_object.MapToParent(rect) : rect);
}
