// Drawing flags, surfaces, drawing and composition, and the geometry of graphical objects.
#include "objects/QRVGraphicalObject.h"

#include "model/QRVContainerCursorGuard.h"
#include "objects/QRVImageForResource.h"
#include "objects/QRVKeyImage.h"
#include "player/QRVRunView.h"
#include "render/QRVBitmapGraphicalObjectSurface.h"
#include "render/QRVClipSaver.h"
#include "render/QRVFX.h"
#include "render/QRVGfxImage.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVScreenBuffer.h"

#include <algorithm>

namespace {

constexpr uint32_t kPartialWithMask = QRVGraphicalObject::kFlagPartial | QRVGraphicalObject::kFlagMask;
constexpr uint32_t kMarksParent = QRVGraphicalObject::kFlagColourKey | QRVGraphicalObject::kFlagTranslucent |
                                  QRVGraphicalObject::kFlagCopyBackground;
constexpr int32_t kScreenDepthWithPalette = 8;

template <class Visit> void ForEachGraphicalChild(QRVRecursiveObjectContainer& container, Visit visit) {
    // The guard supplies the cursor that both GetFirst and GetNext work on, and it lives until the
    // walk ends. Children that are not graphical objects are passed over.
    QRVContainerCursorGuard guard(container);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = container.GetFirst(guard.GetCursor(), false); node;
         node = container.GetNext(guard.GetCursor(), false)) {
        if (auto* child = dynamic_cast<QRVGraphicalObject*>(node))
            visit(*child);
    }
}

bool CoversWhole(const QRVRect& cover, const QRVRect& rect) {
    // Right and bottom are exclusive, so the last covered pixel is compared: a cover of 0 to 10
    // holds a rect ending at 10, because 9 is below 10.
    return rect.left >= cover.left && rect.left < cover.right && rect.top >= cover.top &&
           rect.top < cover.bottom && rect.right - 1 >= cover.left && rect.right - 1 < cover.right &&
           rect.bottom - 1 >= cover.top && rect.bottom - 1 < cover.bottom;
}

bool IsEmpty(const QRVRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

QRVRect Intersect(const QRVRect& a, const QRVRect& b) {
    QRVRect common;
    common.SetIntersection(a, b);
    return common;
}

bool IsMetafileKind(int32_t kind) {
    return kind == QRVKeyImage::kWindowsMetafile || kind == QRVKeyImage::kEnhancedMetafile ||
           kind == QRVKeyImage::kVectorDrawing;
}

} // namespace

// ---- Drawing flags ----

void updateChildFlags(QRVRecursiveObjectContainer& container) {
    // Each child is reset before its own UpdateFlags and before the descent, because UpdateFlags
    // only adds bits and grandchildren add more to the child through their parent pointer. A reset
    // after the descent would wipe those marks. NeedsOwnSurface is asked last, when the child's
    // flags are complete.
    bool anyNeedsSurface = false;
    ForEachGraphicalChild(container, [&](QRVGraphicalObject& child) {
        child.GetDrawFlags() = QRVGraphicalObject::DrawFlags();
        child.UpdateFlags();
        updateChildFlags(child);
        anyNeedsSurface = child.NeedsOwnSurface() || anyNeedsSurface;
    });
    // One child that needs its own surface makes all its graphical siblings count as moving. This
    // takes a second pass, since siblings visited earlier were finished before the need was known.
    if (anyNeedsSurface)
        ForEachGraphicalChild(container, [](QRVGraphicalObject& child) {
            child.GetDrawFlags().m_Flags |= QRVGraphicalObject::kFlagMoving;
        });
}

void rebuildChildSurfaces(QRVRecursiveObjectContainer& container) {
    // RebuildSurfaces calls back into this function for its own children, so the whole visible
    // subtree is rebuilt from the top down.
    ForEachGraphicalChild(container, [](QRVGraphicalObject& child) { child.RebuildSurfaces(); });
}

void QRVGraphicalObject::UpdateFlags() {
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    uint32_t& flags = m_drawFlags.m_Flags;
    // An object without a picture does not fill its bounds, hence partial with a mask. It counts
    // as having nothing to draw only when no graphical descendant shows a picture either.
    if (HasNoPicture(false))
        flags |= ChildrenHaveNoPicture() ? (kFlagNothingToDraw | kPartialWithMask) : kPartialWithMask;
    if (!properties.m_KeyImage.IsNone()) {
        const QRVImageLoadParams& placement = properties.m_Placement;
        if (placement.m_Transparency != kImageOpaque)
            flags |= kPartialWithMask;
        // Clipped, centred and aspect-keeping pictures are treated as leaving part of the bounds
        // uncovered, so whatever lies beneath must still be drawn.
        if (placement.m_DrawMode == kImageClipped || placement.m_DrawMode == kImageCentred ||
            (placement.m_DrawMode == kImageStretched && placement.m_KeepAspect))
            flags |= kPartialWithMask;
        if (IsMetafileKind(QRVKeyImage::ResourceKind(*this, properties.m_KeyImage)))
            flags |= kPartialWithMask;
    }
    // Transparency is the complement of opacity: an opacity of kOpaque gives 0 and leaves the
    // translucent flag unset. The value is not limited here; BlendLevel clamps it when it is used.
    m_drawFlags.m_Transparency = kOpaque - properties.m_Opacity;
    if (m_drawFlags.m_Transparency != 0)
        flags |= kFlagTranslucent;
    if (properties.m_BlendOffsetX != 0 || properties.m_BlendOffsetY != 0)
        flags |= kFlagBlendOffset;
    if (properties.m_ColourKey & 1)
        flags |= kFlagColourKey;
    if (properties.m_ShowEffect.NamesEffect() || properties.m_HideEffect.NamesEffect())
        flags |= kFlagEffects;
    if (HasAnimations() || properties.m_Draggable)
        flags |= kFlagMoving;
    if (properties.m_ShadowX != 0 || properties.m_ShadowY != 0)
        flags |= kFlagShadow;
    QRVGraphicalObject* parent = GetGraphicalParent();
    // The parent has to repaint its background under such a child and may no longer pass as
    // opaque. In the walk of updateChildFlags the parent's own flags are computed before its
    // children's, so the mark stops at the direct graphical parent in that pass.
    if (parent && (flags & kMarksParent))
        parent->m_drawFlags.m_Flags |= kFlagCopyBackground | kFlagPartial;
}

bool QRVGraphicalObject::NeedsOwnSurface() {
    return IsViewLive() && (m_drawFlags.m_Flags & (kFlagMoving | kFlagEffects));
}

bool QRVGraphicalObject::IsTransparent() const {
    // PaintChildren relies on this answer to skip everything beneath a covering child, so any
    // state that lets lower siblings show through must be listed here. A running effect counts,
    // whatever the flags say.
    return !m_visible ||
           (m_drawFlags.m_Flags & (kFlagPartial | kFlagTranslucent | kFlagShadow | kFlagNothingToDraw)) ||
           m_runningEffect;
}

// ---- Surfaces ----

void QRVGraphicalObject::DeleteOwnedSurfaces(int32_t set) {
    // The plain pointer may refer to the owned surface about to be destroyed, so it is cleared
    // first. A pointer borrowed from the parent is left alone.
    if (m_primary[set] == m_ownedPrimary[set].get())
        m_primary[set] = nullptr;
    m_ownedPrimary[set].reset();
    m_secondary[set].reset();
}

void QRVGraphicalObject::ClearSurfaces() {
    DeleteOwnedSurfaces(0);
    DeleteOwnedSurfaces(1);
    // This also drops pointers borrowed from the parent, which DeleteOwnedSurfaces keeps.
    m_primary[0] = m_primary[1] = nullptr;
    m_ownSurfaces = false;
}

void QRVGraphicalObject::CreateSurfaces(QRVRunView* view) {
    const int32_t set = m_surfaceIndex;
    DeleteOwnedSurfaces(set);
    m_primary[set] = nullptr;
    m_ownSurfaces = false;
    QRVGraphicalObject* parentObject = GetGraphicalParent();
    // A top-level object draws to the view's screen buffer, any other to its parent's primary
    // surface. The parent must therefore have its surfaces before its children create theirs; with
    // none, this object is left without a surface.
    QRVDrawingSurface* parent =
        parentObject ? parentObject->GetPrimarySurface() : (view ? view->GetScreenBuffer() : nullptr);
    if (!parent)
        return;
    const int32_t depth = parent->GetDepth();
    uint32_t& flags = m_drawFlags.m_Flags;
    // The parent's surface is still passed on, since children of this object look for their own
    // parent surface here.
    if (flags & kFlagNothingToDraw) {
        m_primary[set] = parent;
        return;
    }
    const bool mask = (flags & kFlagMask) != 0;
    // When the picture does not fit the parent's depth, two surfaces are chained: the object and
    // its children paint on a 24-bit primary, and a secondary in the parent's depth takes its
    // source from it. The secondary is built first because the primary is constructed with it as
    // parent; SetSourceSurface then closes the link the other way.
    if (!CanShareSurfaceDepth(depth)) {
        flags |= kFlagTwoStage;
        m_secondary[set] =
            std::make_unique<QRVBitmapGraphicalObjectSurface>(*this, mask, false, view, depth, 1, parent);
        m_ownedPrimary[set] = std::make_unique<QRVBitmapGraphicalObjectSurface>(*this, mask, true, view, 24,
                                                                                0, m_secondary[set].get());
        m_secondary[set]->SetSourceSurface(m_ownedPrimary[set].get());
        m_primary[set] = m_ownedPrimary[set].get();
        m_ownSurfaces = true;
        return;
    }
    // Moving alone does not earn a surface, it must come with kFlagBackground; likewise a shadow
    // needs the mask flag. Effects, colour key, translucency, a blend offset or the two-stage flag
    // are each enough. Otherwise the object paints straight onto its parent's surface.
    const bool wantsOwn =
        ((flags & kFlagMoving) && (flags & kFlagBackground)) ||
        (flags & (kFlagEffects | kFlagColourKey | kFlagTranslucent | kFlagBlendOffset | kFlagTwoStage)) ||
        ((flags & kFlagShadow) && (flags & kFlagMask));
    if (!wantsOwn) {
        m_primary[set] = parent;
        return;
    }
    m_ownedPrimary[set] = std::make_unique<QRVBitmapGraphicalObjectSurface>(
        *this, mask, (flags & kFlagTranslucent) != 0, view, depth, 1, parent);
    m_primary[set] = m_ownedPrimary[set].get();
    m_ownSurfaces = true;
}

bool QRVGraphicalObject::CanShareSurfaceDepth(int32_t parentDepth) {
    // Only an 8-bit parent can force a separate depth.
    if (parentDepth != kScreenDepthWithPalette)
        return true;
    // True when the picture was absent on entry and is loaded just for this test; outside a live
    // view it is released again below.
    const bool loaded = !m_picture;
    if (loaded)
        LoadPicture();
    bool shares = true;
    if (m_picture) {
        int32_t width = 0, height = 0, bits = 0;
        m_picture->GetSize(width, height, bits);
        // Fewer than 8 bits always fit, exactly 8 bits only with a matching palette, and more
        // never: a 4-bit picture shares the surface, a 24-bit one does not. An object without a
        // picture shares as well.
        shares = bits <= 8 && (bits != 8 || m_picture->MatchesPalette());
    }
    if (loaded && !IsViewLive())
        ReleasePicture();
    return shares;
}

void QRVGraphicalObject::RebuildSurfaces() {
    if (!m_visible || !GetView())
        return;
    // The order matters. Clearing first makes UpdateRects compute only the update rectangle, as
    // there are no owned surfaces to resize. The new surfaces follow, and the children come after
    // them because they may borrow this object's primary surface.
    ClearSurfaces();
    UpdateRects();
    CreateSurfaces(GetRunView());
    rebuildChildSurfaces(*this);
    Invalidate();
}

void QRVGraphicalObject::ReleaseSurfaces() {
    ReleasePicture();
    m_runningEffect.reset();
    ClearSurfaces();
    ForEachGraphicalChild(*this, [](QRVGraphicalObject& child) { child.ReleaseSurfaces(); });
}

// ---- Drawing ----

void QRVGraphicalObject::Draw(const QRVRect& clip, QRVGraphicsContext& context) {
    QRVDrawingSurface* primary = GetPrimarySurface();
    if (!m_visible || !primary || (m_drawFlags.m_Flags & kFlagNothingToDraw))
        return;
    if (IsEmpty(Intersect(clip, m_updateRect)))
        return;
    // Without its own surface the object paints directly into the caller's context. The shadow
    // falls outside the bounds, so it gets the whole clip, while picture and children are cut to
    // the bounds.
    if (!m_ownSurfaces) {
        if (m_drawFlags.m_Flags & kFlagShadow)
            DrawShadowDirect(clip, context);
        const QRVRect inside = Intersect(clip, m_bounds);
        if (!IsEmpty(inside))
            Paint(inside, context);
        return;
    }
    // A transition is over when its effect is absent or done and no animator remains. A finished
    // hide keeps its effect, so drawing still goes through it until the posted action arrives; a
    // finished show drops the effect and the object is composed normally from this draw on.
    const bool effectOver = (!m_runningEffect || m_runningEffect->IsDone()) && !m_animator;
    if (m_hideInProgress && effectOver) {
        PostEndOfTransition(kHideNowAction);
    } else {
        if (m_showInProgress && effectOver)
            PostEndOfTransition(kShowFinishedAction);
        if (m_runningEffect && m_runningEffect->IsDone())
            m_runningEffect.reset();
    }
    // The background must be in place before Flush and composition. The dirty mark names the base
    // class version explicitly, so no override of AddDirtyRect runs.
    if (m_drawFlags.m_Flags & kFlagCopyBackground) {
        CopyBackground(clip);
        // The object paints itself again over the copied background; the parent already knows.
        primary->QRVDrawingSurface::AddDirtyRect(clip);
    }
    // With two stages the secondary faces the parent and is the one to compose; otherwise the
    // owned primary is.
    QRVBitmapGraphicalObjectSurface* surface = GetSecondarySurface();
    if (!surface)
        surface = m_ownedPrimary[m_surfaceIndex].get();
    if (!surface)
        return;
    surface->Flush();
    QRVRect area = Intersect(clip, m_updateRect);
    if (QRVDrawingSurface* parent = surface->GetParent())
        area = Intersect(area, parent->GetSurfaceBounds());
    if (IsEmpty(area))
        return;
    // While an effect is present it does the painting in place of ComposeSurface.
    if (m_runningEffect)
        m_runningEffect->Paint(area, area);
    else
        ComposeSurface(*surface, context, area, area, nullptr, 0);
}

void QRVGraphicalObject::PostEndOfTransition(uint32_t code) {
    // Drawing runs many times before the action arrives: one notice per show or hide.
    if (m_endOfTransitionPosted)
        return;
    m_endOfTransitionPosted = true;
    PostToSelf(code, 0);
}

int32_t QRVGraphicalObject::BlendLevel(int32_t extraLevel) const {
    // Both amounts multiply, and dividing by 256 rounds down: no transparency and no extra level
    // give 255 * 255 / 256 = 254, an extra level of 127 gives 255 * 128 / 256 = 127, and an extra
    // level of 255 gives 0.
    const int32_t transparency = std::clamp(m_drawFlags.m_Transparency, 0, kOpaque);
    const int32_t extra = std::clamp(extraLevel, 0, 255);
    return std::clamp((255 - transparency) * (255 - extra) / 256, 0, 255);
}

int32_t QRVGraphicalObject::ShadowLevel() const {
    return std::clamp<int32_t>(GetGraphicalProperties().m_ShadowOpacity, 0, kOpaque);
}

void QRVGraphicalObject::ComposeSurface(QRVBitmapGraphicalObjectSurface& surface, QRVGraphicsContext& target,
                                        const QRVRect& source, const QRVRect& dest,
                                        QRVGraphicsContext* secondMask, int32_t extraLevel) {
    // This happens before the early return, so the mask's origin is set even if the surface has no
    // context.
    if (secondMask)
        secondMask->SetOrigin(m_bounds.left, m_bounds.top);
    QRVGraphicsContext* own = surface.GetContext();
    if (!own)
        return;
    QRVClipSaver saver(*own);
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    // The shadow goes first so that the object lands on top of it; a running effect suppresses it.
    // Source and target of equal size use the plain call, anything else the stretched one.
    if ((m_drawFlags.m_Flags & kFlagShadow) && !m_runningEffect) {
        if (source.GetWidth() == dest.GetWidth() && source.GetHeight() == dest.GetHeight())
            own->DrawShadow(target, secondMask, dest, m_bounds, properties.m_ShadowX, properties.m_ShadowY,
                            properties.m_ShadowColour, ShadowLevel());
        else
            own->DrawShadowStretched(target, secondMask, dest, m_bounds, dest, properties.m_ShadowX,
                                     properties.m_ShadowY, properties.m_ShadowColour, ShadowLevel());
    }
    // Both rectangles may include the shadow's area, so the object's own pixels are cut to the
    // bounds. If nothing remains, the shadow alone has been drawn.
    const QRVRect to = Intersect(dest, m_bounds);
    const QRVRect from = Intersect(source, m_bounds);
    if (IsEmpty(to) || IsEmpty(from))
        return;
    if ((m_drawFlags.m_Flags & kFlagTranslucent) || extraLevel != 0)
        own->BlendBlit(target, secondMask, from, to, BlendLevel(extraLevel));
    else
        own->Blit(target, secondMask, from, to);
}

QRVRect QRVGraphicalObject::MapToParent(const QRVRect& rect) const {
    if (!(m_drawFlags.m_Flags & kFlagShadow))
        return rect;
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    QRVRect both;
    // A change in the object also changes its shadow, so both places are joined: a rect from 10 to
    // 20 with a shadow offset of 5 becomes 10 to 25.
    both.SetUnion(rect, rect.GetTranslated(properties.m_ShadowX, properties.m_ShadowY));
    return both;
}

void QRVGraphicalObject::DrawShadowDirect(const QRVRect& clip, QRVGraphicsContext& context) {
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    const int32_t dx = properties.m_ShadowX, dy = properties.m_ShadowY;
    const QRVRect& b = m_bounds;
    // The bounds moved by the offset, with the rectangle's wrapping arithmetic: bounds laid out at the
    // limits of 32 bits stay defined.
    const QRVRect s = b.GetTranslated(dx, dy);
    // Only the part of the shadow that the object leaves visible is drawn, as two strips that do
    // not overlap, so a tint is not applied twice. For bounds (0, 0, 100, 50) and offset (10, 5)
    // the shadow is (10, 5, 110, 55), side is (100, 5, 110, 55) and end is (10, 50, 100, 55). A
    // zero offset in one direction leaves that strip empty.
    const QRVRect side(dx > 0 ? b.right : s.left, s.top, dx > 0 ? s.right : b.left, s.bottom);
    const QRVRect end(dx > 0 ? s.left : b.left, dy > 0 ? b.bottom : s.top, dx > 0 ? b.right : s.right,
                      dy > 0 ? s.bottom : b.top);
    const int32_t level = ShadowLevel();
    if (level >= kOpaque) {
        context.SetSolidPen(properties.m_ShadowColour);
        context.SetSolidBrush(properties.m_ShadowColour);
    }
    for (const QRVRect& strip : {side, end}) {
        if (IsEmpty(strip))
            continue;
        if (level >= kOpaque)
            context.DrawRectangle(strip);
        else
            context.TintRect(strip, properties.m_ShadowColour, level);
    }
}

void QRVGraphicalObject::CopyBackground(const QRVRect& clip) {
    // Copying needs an object surface that has a parent; with any other primary surface nothing is
    // copied.
    auto* own = dynamic_cast<QRVObjectSurface*>(GetPrimarySurface());
    QRVDrawingSurface* parent = own ? own->GetParent() : nullptr;
    if (!parent)
        return;
    const QRVRect area = Intersect(Intersect(clip, m_updateRect), parent->GetSurfaceBounds());
    QRVGraphicsContext* from = parent->GetContext();
    QRVGraphicsContext* to = own->GetContext();
    if (IsEmpty(area) || !from || !to)
        return;
    QRVClipSaver fromSaver(*from);
    QRVClipSaver toSaver(*to);
    // Source and target use the same rectangle, so both contexts must work in the same
    // coordinates.
    from->Blit(*to, nullptr, area, area);
}

void QRVGraphicalObject::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    // The picture goes first because the children lie on top of it.
    PaintPicture(clip, context);
    PaintChildren(clip, context);
}

void QRVGraphicalObject::PaintChildren(const QRVRect& clip, QRVGraphicsContext& context) {
    context.SetClipRect(clip);
    const int32_t count = GetChildCount();
    int32_t start = 0;
    // The search runs from the topmost child down to the first opaque one covering the clip;
    // nothing beneath it can show. If child 3 of 0 to 4 covers the clip, only 3 and 4 are drawn.
    // With no such child, start stays 0 and all are drawn.
    for (int32_t index = count - 1; index >= 0; --index) {
        auto* child = dynamic_cast<QRVGraphicalObject*>(GetChildAt(index));
        if (child && !child->IsTransparent() && CoversWhole(child->m_updateRect, clip)) {
            start = index;
            break;
        }
    }
    // The count is read afresh at each step, so the loop stays within the list even if drawing a
    // child changes its length.
    for (int32_t index = start; index < GetChildCount(); ++index) {
        if (auto* child = dynamic_cast<QRVGraphicalObject*>(GetChildAt(index)))
            child->Draw(clip, context);
    }
}

// ---- Picture ----

void QRVGraphicalObject::PaintPicture(const QRVRect& clip, QRVGraphicsContext& context) {
    const bool loadedHere = !m_picture;
    if (loadedHere)
        LoadPicture();
    if (m_picture)
        m_picture->Draw(context, m_bounds, clip);
    // Printing draws each picture once; the screen keeps it for the next draw.
    if (loadedHere && !IsViewLive())
        ReleasePicture();
}

void QRVGraphicalObject::LoadPicture() {
    // Releasing first prevents an owned picture from leaking. If there is no key image or it
    // cannot be opened, no new picture is set and callers must test for null.
    ReleasePicture();
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    if (properties.m_KeyImage.IsNone())
        return;
    uint32_t resource = 0;
    if (!QRVKeyImage::Open(*this, properties.m_KeyImage, resource))
        return;
    m_picture = createImageForResource(resource, properties.m_Placement, m_bounds.left, m_bounds.top,
                                       m_bounds.right, m_bounds.bottom);
    m_ownsPicture = m_picture != nullptr;
}

void QRVGraphicalObject::ReleasePicture() {
    if (m_ownsPicture)
        delete m_picture;
    // A picture that is not owned is neither deleted nor forgotten: its pointer stays as it was.
    if (m_ownsPicture || !m_picture)
        m_picture = nullptr;
    m_ownsPicture = false;
}

bool QRVGraphicalObject::HasNoPicture(bool withChildren) {
    const QRVObjectCode& key = GetGraphicalProperties().m_KeyImage;
    if (!key.IsNone() && QRVKeyImage::ShowsPicture(*this, key))
        return false;
    return withChildren ? ChildrenHaveNoPicture() : true;
}

bool QRVGraphicalObject::ChildrenHaveNoPicture() {
    bool none = true;
    ForEachGraphicalChild(*this,
                          [&none](QRVGraphicalObject& child) { none = none && child.HasNoPicture(true); });
    return none;
}

// ---- Geometry ----

void QRVGraphicalObject::Invalidate() {
    // The mark goes to the surface the object paints on, its own or the borrowed one. InvalidateOn
    // instead marks the surface that the object is composed into.
    if (QRVDrawingSurface* surface = GetPrimarySurface())
        surface->AddDirtyRect(m_updateRect);
}

QRVDrawingSurface* QRVGraphicalObject::GetInvalidationSurface() const {
    if (!m_ownSurfaces)
        return GetPrimarySurface();
    // The outermost owned surface is the one whose parent receives the object: the secondary with
    // two stages, else the primary.
    if (QRVBitmapGraphicalObjectSurface* secondary = GetSecondarySurface())
        return secondary->GetParent();
    const QRVBitmapGraphicalObjectSurface* own = m_ownedPrimary[m_surfaceIndex].get();
    return own ? own->GetParent() : nullptr;
}

void QRVGraphicalObject::InvalidateOn(const QRVRect& rect) {
    if (QRVDrawingSurface* surface = GetInvalidationSurface())
        surface->AddDirtyRect(rect);
}

void QRVGraphicalObject::MoveOwnSurfaces(const QRVRect& rect) {
    for (int32_t set = 0; set < 2; ++set) {
        // Both sets are moved so that they keep the same position, but only the current one is
        // flushed beforehand. Where a secondary exists, it is moved with true and its primary with
        // false, so one surface per set gets true.
        const bool current = set == m_surfaceIndex;
        QRVBitmapGraphicalObjectSurface* secondary = m_secondary[set].get();
        QRVBitmapGraphicalObjectSurface* primary = m_ownedPrimary[set].get();
        if (secondary) {
            if (current)
                secondary->Flush();
            secondary->Move(rect.left, rect.top, true);
            if (primary)
                primary->Move(rect.left, rect.top, false);
        } else if (primary) {
            if (current)
                primary->Flush();
            primary->Move(rect.left, rect.top, true);
        }
    }
}

void QRVGraphicalObject::SetBounds(const QRVRect& rect) {
    // Unchanged bounds still go down to the children, whose own bounds may differ.
    if (rect == m_bounds) {
        LayoutChildren(rect);
        return;
    }
    bool invalidate = true;
    // A pure move can avoid repainting. Owned surfaces simply move, and only a shadow still needs
    // the invalidation. On a shared surface the place relative to that surface decides: an object
    // going from 30 to 45 while its surface went from 10 to 25 stays at 20 and needs nothing.
    if (rect.GetWidth() == m_bounds.GetWidth() && rect.GetHeight() == m_bounds.GetHeight()) {
        if (m_ownSurfaces) {
            MoveOwnSurfaces(rect);
            invalidate = (m_drawFlags.m_Flags & kFlagShadow) != 0;
        } else if (const QRVDrawingSurface* surface = GetPrimarySurface()) {
            const POINT origin = surface->GetPosition();
            invalidate = !(rect.GetTranslatedBack(origin) == m_surfaceBounds);
        }
    }
    const bool hasSurface = GetPrimarySurface() != nullptr;
    // The old area is marked before the rectangles change and the new one after UpdateRects, so
    // both the vacated and the newly covered places are redrawn.
    if (invalidate && hasSurface)
        InvalidateOn(m_updateRect);
    LayoutChildren(rect);
    m_bounds = rect;
    UpdateRects();
    UpdateSurfaceRect();
    if (invalidate && hasSurface)
        InvalidateOn(m_updateRect);
}

void QRVGraphicalObject::UpdateRects() {
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    m_updateRect = m_bounds;
    // The edge the shadow falls beyond moves by its offset, wrapping as the rectangle's arithmetic does.
    const QRVRect shadow = m_bounds.GetTranslated(properties.m_ShadowX, properties.m_ShadowY);
    // The update rectangle grows only on the side the shadow falls to: for bounds of 0 to 100, an
    // offset of 10 moves right to 110 and -10 moves left to -10. Zero changes nothing.
    if (properties.m_ShadowX > 0)
        m_updateRect.right = shadow.right;
    else
        m_updateRect.left = shadow.left;
    if (properties.m_ShadowY > 0)
        m_updateRect.bottom = shadow.bottom;
    else
        m_updateRect.top = shadow.top;
    if (m_ownSurfaces && GetPrimarySurface()) {
        if (QRVBitmapGraphicalObjectSurface* secondary = GetSecondarySurface())
            secondary->SetBounds(m_bounds);
        if (QRVBitmapGraphicalObjectSurface* primary = m_ownedPrimary[m_surfaceIndex].get())
            primary->SetBounds(m_bounds);
    }
}

void QRVGraphicalObject::UpdateSurfaceRect() {
    if (const QRVDrawingSurface* surface = GetPrimarySurface()) {
        const POINT origin = surface->GetPosition();
        // SetBounds compares against this surface-relative place at the next move, so it must be
        // refreshed after each change of the bounds.
        m_surfaceBounds = m_bounds.GetTranslatedBack(origin);
    }
}

void QRVGraphicalObject::LayoutChildren(const QRVRect& rect) {
    // Children receive the very same rectangle as their parent, not one offset within it.
    ForEachGraphicalChild(*this, [&rect](QRVGraphicalObject& child) { child.SetBounds(rect); });
}

bool QRVGraphicalObject::IsHeightFromContent() {
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    return properties.m_HorizontalMode == 1 && properties.m_VerticalMode == 2;
}

bool QRVGraphicalObject::IsHorizontallyStretched() {
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    // With a key image the draw mode alone decides, and the layout mode is ignored; only clipping
    // counts as not stretched. IsVerticallyStretched follows the same rule.
    if (!properties.m_KeyImage.IsNone())
        return properties.m_Placement.m_DrawMode != kImageClipped;
    return properties.m_HorizontalMode == 1;
}

bool QRVGraphicalObject::IsVerticallyStretched() {
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    if (!properties.m_KeyImage.IsNone())
        return properties.m_Placement.m_DrawMode != kImageClipped;
    return properties.m_VerticalMode == 1;
}
