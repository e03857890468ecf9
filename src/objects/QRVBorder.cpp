/*
 * Frames the object's rectangle in a style chosen by its record and then lets the base class paint
 * on top. Paint calls DrawBorder, which sets the clip and picks one drawing method by m_Kind.
 * Rounded, elliptic and picture styles also draw their shape white on black into a temporary
 * bitmap and AND it into the context's mask, so that what lies outside the shape drops out. The
 * frame picture is owned through m_BorderPicture: it is either loaded beforehand with LoadPicture
 * and kept until the page is left, or loaded and deleted within a single paint. GetInnerRect and
 * UpdateFlags derive the content area and the drawing flags from the same properties.
 */
#include "objects/QRVBorder.h"

#include "fx/QRVMaskBitmap.h"
#include "objects/QRVImageForResource.h"
#include "objects/QRVKeyImage.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "render/QRVClipSaver.h"
#include "render/QRVGfxImage.h"
#include "render/QRVGraphicsContext.h"
#include "resources/QRVClassRegistry.h"

#include <algorithm>

namespace {

// Constructed during static initialisation, so the class can be created from its category and kind
// without a direct call from elsewhere.
const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVBorder::kKind,
                                        QRVCreateObject<QRVPlayerBorder>);

// The size of the field decides how many bytes are taken from the file: one, two or, for anything
// else, four. Changing a member's type therefore changes the record layout that is read.
template <class T> void ReadTolerant(T& field, T shortValue, QRVFile& file) {
    ReadOptional(field, shortValue, [&] {
        if constexpr (sizeof(T) == 1)
            return static_cast<T>(ReadUInt8(file));
        else if constexpr (sizeof(T) == 2)
            return static_cast<T>(ReadUInt16(file));
        else
            return static_cast<T>(ReadUInt32(file));
    });
}

QRVRect Inset(const QRVRect& r, int32_t by) { return QRVRect(r.left + by, r.top + by, r.right - by, r.bottom - by); }

// A GDI pen of width 0 still draws one pixel, so no line at all needs PS_NULL. PS_INSIDEFRAME
// keeps a wide line within the rectangle instead of centring it on the edge.
void SetOutlinePen(QRVGraphicsContext& context, int32_t width, COLORREF colour) {
    context.SetPen(width, colour, width == 0 ? PS_NULL : PS_INSIDEFRAME);
}

// A rounded rectangle with corner 2 radius x 2 radius, or a plain one without a radius.
void DrawRing(QRVGraphicsContext& context, const QRVRect& rect, int32_t radius) {
    if (radius > 0)
        context.DrawRoundRect(rect, 2 * radius, 2 * radius);
    else
        context.DrawRectangle(rect);
}

// Gives c1 at i = 0 and c2 at i = n, so n must not be 0. The division truncates: Mix(0, 200, 1, 4)
// is 50.
int32_t Mix(int32_t c1, int32_t c2, int32_t i, int32_t n) { return (c2 * i + c1 * (n - i)) / n; }

// One band or ring of an outline: the pen width, the inset from the object's edge and the radius.
// The mask bitmap, white where the shape was drawn, ANDed into the context's mask over the object.
void CutMask(QRVMaskBitmap& mask, QRVGraphicsContext& context, const QRVRect& r) {
    // With SRCAND a white pixel leaves the context's mask as it is and a black one clears it, so
    // masks can only shrink here. A context without a mask is left alone.
    if (QRVGraphicsContext* shape = mask.GetContext(); shape && context.GetMaskDC())
        shape->BlitMask(context, QRVRect(0, 0, r.GetWidth(), r.GetHeight()), r, SRCAND);
}

// Black all over before a shape is drawn into it; false when the bitmap could not be made.
bool ClearMask(QRVMaskBitmap& mask, const QRVRect& r) {
    if (!mask.GetContext())
        return false;
    // Black stands for "cut away", so the bitmap has to start black for everything outside the
    // drawn shape to be removed.
    PatBlt(mask.GetDC(), 0, 0, r.GetWidth(), r.GetHeight(), BLACKNESS);
    return true;
}

// The inset is applied to all four sides. The radius is half the corner size handed to
// DrawRoundRect, and 0 selects a plain rectangle.
struct Ring {
    int32_t width;
    int32_t inset;
    int32_t radius;
};

// The rings drawn white on black into a mask of the object's size, then cut into the context's mask.
template <class Rings> void CutMaskWithRings(QRVGraphicsContext& context, const QRVRect& r, const Rings& rings) {
    QRVMaskBitmap mask(r.GetWidth(), r.GetHeight());
    if (!ClearMask(mask, r))
        return;
    QRVGraphicsContext& shape = *mask.GetContext();
    const QRVRect local(0, 0, r.GetWidth(), r.GetHeight());
    // The brush is white as well as the pen, so each ring is filled and the content area inside
    // the frame stays in the mask. Only the area outside the outline is cut.
    shape.SetMaskBrush(true);
    for (const Ring& ring : rings) {
        shape.SetMaskPen(true, ring.width, ring.width == 0 ? PS_NULL : PS_INSIDEFRAME);
        DrawRing(shape, Inset(local, ring.inset), ring.radius);
    }
    CutMask(mask, context, r);
}

} // namespace

QRVBorder::QRVBorderProperties::QRVBorderProperties(const QRVBorderProperties& other)
    : QRVGraphicalObjectProperties(other) {
    CopyOwnFields(other);
}

void QRVBorder::QRVBorderProperties::Read(QRVCompiledFile& file) {
    // The graphical part comes first in the record, so it has to be read before the border's own
    // fields.
    QRVGraphicalObjectProperties::Read(file);
    // The kind takes one byte in the record but is held as 32 bits, hence the detour through a
    // local. The bevel kinds 100 and 101 still fit in the byte.
    uint8_t kind = 0;
    ReadTolerant(kind, uint8_t(0), file);
    m_Kind = kind;
    // The short values differ from the member defaults: a record that ends after the kind gives a
    // width of 0, where a freshly constructed one has 1.
    ReadTolerant(m_Width, int16_t(0), file);
    ReadTolerant(m_Radius, int16_t(0), file);
    ReadTolerant(m_Colour1, COLORREF(0), file);
    ReadTolerant(m_Colour2, COLORREF(0), file);
    ReadTolerant(m_BevelOpacity, int16_t(kOpaque), file);
    ReadOptional(m_Picture, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
}

void QRVBorder::QRVBorderProperties::CopyFrom(const QRVObjectProperties& other) {
    // Properties of another class make the cast null and the whole copy is skipped, the base part
    // included. Copying onto itself is skipped too.
    const auto* source = dynamic_cast<const QRVBorderProperties*>(&other);
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVGraphicalObjectProperties::CopyFrom(other);
}

void QRVBorder::QRVBorderProperties::CopyOwnFields(const QRVBorderProperties& source) {
    m_Kind = source.m_Kind;
    m_Width = source.m_Width;
    m_Radius = source.m_Radius;
    m_Colour1 = source.m_Colour1;
    m_Colour2 = source.m_Colour2;
    m_BevelOpacity = source.m_BevelOpacity;
    m_Picture = source.m_Picture;
}

QRVBorder::~QRVBorder() { DeletePicture(); }

QRVBorder::QRVBorderProperties& QRVBorder::GetBorderProperties() {
    // The cast is unchecked and relies on the object having been created with border properties,
    // as QRVPlayerBorder pairs them.
    return static_cast<QRVBorderProperties&>(GetGraphicalProperties());
}

// Resetting the pointer allows repeated calls, and DrawPicture and LoadPicture read null as "not
// loaded".
void QRVBorder::DeletePicture() {
    delete m_BorderPicture;
    m_BorderPicture = nullptr;
}

void QRVBorder::LeavePageInstance(bool active) {
    DeletePicture();
    QRVGraphicalObject::LeavePageInstance(active);
}

void QRVBorder::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    // The border goes first so that whatever the base class paints lies over it.
    DrawBorder(clip, context);
    QRVGraphicalObject::Paint(clip, context);
}

void QRVBorder::DrawBorder(const QRVRect& clip, QRVGraphicsContext& context) {
    // An empty rectangle would also mean a mask bitmap without pixels, so nothing below has to
    // handle one.
    if (GetBounds().GetWidth() <= 0 || GetBounds().GetHeight() <= 0)
        return;
    // The saver's scope ends with this function, before Paint hands the context to the base class.
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    const QRVBorderProperties& p = GetBorderProperties();
    switch (p.m_Kind) {
    case kBorderLine:
        DrawLine(context);
        break;
    case kBorderBands:
        DrawBands(context);
        break;
    case kBorderGraded:
        DrawGraded(context);
        break;
    case kBorderEllipse:
        DrawEllipse(context);
        break;
    case kBorderPicture:
        DrawPicture(context);
        break;
    case kBorderBevelRaised:
        DrawBevel(context, p.m_Colour1, p.m_Colour2);
        break;
    case kBorderBevelSunken:
        // Sunken is the raised bevel with the two colours exchanged, so the dark and light sides
        // change places.
        DrawBevel(context, p.m_Colour2, p.m_Colour1);
        break;
    default:
        break;
    }
}

void QRVBorder::DrawLine(QRVGraphicsContext& context) {
    const QRVBorderProperties& p = GetBorderProperties();
    const QRVRect& r = GetBounds();
    SetOutlinePen(context, p.m_Width, p.m_Colour1);
    context.SetNullBrush();
    // Square corners cover the whole rectangle, so there is nothing to cut and the mask bitmap is
    // not made.
    if (p.m_Radius <= 0) {
        context.DrawRectangle(r);
        return;
    }
    context.DrawRoundRect(r, 2 * p.m_Radius, 2 * p.m_Radius);
    // The corner's shape keeps a pen even when the line has none, so that the corners are still cut.
    QRVMaskBitmap mask(r.GetWidth(), r.GetHeight());
    if (!ClearMask(mask, r))
        return;
    QRVGraphicsContext& shape = *mask.GetContext();
    shape.SetMaskPen(true, p.m_Width, PS_INSIDEFRAME);
    shape.SetMaskBrush(true);
    shape.DrawRoundRect(QRVRect(0, 0, r.GetWidth(), r.GetHeight()), 2 * p.m_Radius, 2 * p.m_Radius);
    CutMask(mask, context, r);
}

void QRVBorder::DrawBands(QRVGraphicsContext& context) {
    const QRVBorderProperties& p = GetBorderProperties();
    const QRVRect& r = GetBounds();
    // The middle band takes the remainder so that the three always add up to the width: 7 splits
    // into 2, 3 and 2, while 2 splits into 0, 2 and 0.
    const int32_t outer = p.m_Width / 3, middle = p.m_Width - 2 * outer;
    int32_t radius = std::max<int32_t>(p.m_Radius, 0);
    Ring rings[3];
    const int32_t widths[3] = {outer, middle, outer};
    int32_t inset = 0;
    // Each band starts where the previous one ended, and its radius shrinks by the same amount to
    // keep the corners concentric. With width 7 and radius 10 the insets are 0, 2 and 5 and the
    // radii 10, 8 and 5.
    for (int band = 0; band < 3; ++band) {
        rings[band] = {widths[band], inset, radius};
        inset += widths[band];
        radius = std::max(0, radius - widths[band]);
    }
    context.SetNullBrush();
    for (int band = 0; band < 3; ++band) {
        // The outer band is the pen's only width when the whole width is 0.
        const int32_t width = p.m_Width == 0 ? 0 : rings[band].width;
        SetOutlinePen(context, width, band == 1 ? p.m_Colour2 : p.m_Colour1);
        DrawRing(context, Inset(r, rings[band].inset), rings[band].radius);
    }
    if (p.m_Radius > 0)
        CutMaskWithRings(context, r, rings);
}

void QRVBorder::DrawGraded(QRVGraphicsContext& context) {
    const QRVBorderProperties& p = GetBorderProperties();
    const QRVRect& r = GetBounds();
    const int32_t w = p.m_Width;
    std::vector<Ring> rings;
    int32_t radius = std::max<int32_t>(p.m_Radius, 0);
    context.SetNullBrush();
    // Each ring is two pixels wide but moves in by only one, so the next ring covers its inner
    // half. Width 5 gives rings at insets 0 to 3, which together fill five pixels. A width below 2
    // draws nothing, which also keeps the divisor w - 1 at 1 or more.
    for (int32_t i = 0; i <= w - 2; ++i) {
        const COLORREF c1 = p.m_Colour1, c2 = p.m_Colour2;
        // The last ring stops one step short of the second colour: for width 5 and a channel going
        // from 0 to 200 the rings get 0, 50, 100 and 150.
        const COLORREF colour =
            i == 0 ? c1
                   : RGB(Mix(GetRValue(c1), GetRValue(c2), i, w - 1), Mix(GetGValue(c1), GetGValue(c2), i, w - 1),
                         Mix(GetBValue(c1), GetBValue(c2), i, w - 1));
        context.SetPen(2, colour, PS_INSIDEFRAME);
        DrawRing(context, Inset(r, i), radius);
        rings.push_back({2, i, radius});
        radius = std::max(0, radius - 1);
    }
    // Without a ring drawn there is no shape to keep: the mask stays as it was.
    if (p.m_Radius > 0 && !rings.empty())
        CutMaskWithRings(context, r, rings);
}

void QRVBorder::DrawEllipse(QRVGraphicsContext& context) {
    const QRVBorderProperties& p = GetBorderProperties();
    const QRVRect& r = GetBounds();
    SetOutlinePen(context, p.m_Width, p.m_Colour1);
    context.SetNullBrush();
    context.DrawEllipse(r);
    QRVMaskBitmap mask(r.GetWidth(), r.GetHeight());
    // When the bitmap cannot be made the ellipse itself is already drawn, and only the cut is left
    // out.
    if (!ClearMask(mask, r))
        return;
    QRVGraphicsContext& shape = *mask.GetContext();
    shape.SetMaskPen(true, p.m_Width, PS_INSIDEFRAME);
    shape.SetMaskBrush(true);
    shape.DrawEllipse(QRVRect(0, 0, r.GetWidth(), r.GetHeight()));
    CutMask(mask, context, r);
}

void QRVBorder::DrawPicture(QRVGraphicsContext& context) {
    // Remembers who loaded the picture. One loaded before this paint is kept for the next, while
    // one loaded here is deleted at the end.
    const bool loadedHere = m_BorderPicture == nullptr;
    if (loadedHere)
        LoadPicture();
    if (!m_BorderPicture)
        return;
    const QRVRect& r = GetBounds();
    // Must be the same key colour that LoadPicture asks for, or the transparent parts would not
    // match.
    context.SetColorKey(QRVImageLoadParams::kDefaultKeyColour);
    m_BorderPicture->Draw(context, r, r);
    QRVMaskBitmap mask(r.GetWidth(), r.GetHeight());
    if (ClearMask(mask, r)) {
        const QRVRect local(0, 0, r.GetWidth(), r.GetHeight());
        // The same picture is drawn again with the bitmap's own origin at 0,0, so that the mask
        // gets the outline of the picture at the same size.
        m_BorderPicture->Draw(*mask.GetContext(), local, local);
        CutMask(mask, context, r);
    }
    if (loadedHere)
        DeletePicture();
}

void QRVBorder::DrawBevel(QRVGraphicsContext& context, COLORREF topLeft, COLORREF bottomRight) {
    const QRVBorderProperties& p = GetBorderProperties();
    const QRVRect& r = GetBounds();
    // The right and bottom edges are turned into the coordinates of the last pixels: a rectangle
    // 0,0,10,10 starts with lines at 0 and 9, and the next pass has 1 and 8. A width of 0 makes no
    // pass.
    QRVRect e(r.left, r.top, r.right - 1, r.bottom - 1);
    for (int32_t pass = 0; pass < p.m_Width; ++pass, e = Inset(e, 1)) {
        if (p.m_BevelOpacity == kOpaque) {
            context.SetSolidPen(topLeft);
            context.DrawLine(e.left, e.top, e.left, e.bottom);
            context.DrawLine(e.left, e.top, e.right, e.top);
            context.SetSolidPen(bottomRight);
            context.DrawLine(e.right, e.top, e.right, e.bottom);
            // A GDI line leaves out its end point, so the bottom line runs one further to fill the
            // corner. Being drawn last, it also gives the bottom left corner the second colour.
            context.DrawLine(e.left, e.bottom, e.right + 1, e.bottom);
            continue;
        }
        context.TintRect(QRVRect(e.left, e.top, e.left + 1, e.bottom + 1), topLeft, p.m_BevelOpacity);
        // Starts one pixel to the right because the left column has already tinted the top left
        // corner, and a second tint would show there.
        context.TintRect(QRVRect(e.left + 1, e.top, e.right + 1, e.top + 1), topLeft, p.m_BevelOpacity);
        context.TintRect(QRVRect(e.right, e.top, e.right + 1, e.bottom + 1), bottomRight, p.m_BevelOpacity);
        context.TintRect(QRVRect(e.left, e.bottom, e.right + 1, e.bottom + 1), bottomRight, p.m_BevelOpacity);
    }
}

void QRVBorder::LoadPicture() {
    // Frees an earlier picture first, so a repeated call does not leak it and a failure further
    // down leaves null.
    DeletePicture();
    const QRVBorderProperties& p = GetBorderProperties();
    if (p.m_Picture.IsNone())
        return;
    uint32_t resource = 0;
    if (!QRVKeyImage::Open(*this, p.m_Picture, resource))
        return;
    QRVImageLoadParams params;
    params.m_DrawMode = kImageStretched;
    params.m_Transparency = kImageKeyColour;
    params.m_KeyColour = QRVImageLoadParams::kDefaultKeyColour;
    params.m_KeepAspect = 0;
    // The picture is made for the current bounds, in the same coordinates that DrawPicture later
    // passes as its destination.
    const QRVRect& r = GetBounds();
    m_BorderPicture = createImageForResource(resource, params, r.left, r.top, r.right, r.bottom);
}

void QRVBorder::GetInnerRect(QRVRect& rect) {
    const QRVBorderProperties& p = GetBorderProperties();
    rect = GetBounds();
    // A picture frame has no line width to subtract, so its content area is the full rectangle, as
    // without a border.
    if (p.m_Kind == kBorderNone || p.m_Kind == kBorderPicture)
        return;
    rect = Inset(rect, p.m_Width);
    int32_t a = 0, d = 0;
    if (p.m_Kind >= kBorderLine && p.m_Kind <= kBorderGraded) {
        a = d = p.m_Radius;
    } else if (p.m_Kind == kBorderEllipse) {
        // The half axes are taken after the line width has been removed and are rounded up, so an
        // inner width of 95 gives 48.
        a = (rect.GetWidth() + 1) / 2;
        d = (rect.GetHeight() + 1) / 2;
    }
    // Moves the content in far enough to clear the curve. Radius 10 gives 10 - 7 = 3, so bounds of
    // 0,0,100,50 with width 2 become 2,2,98,48 and then 5,5,95,45. Multiplying before dividing
    // keeps the precision of the integers.
    const int32_t dx = a - a * 707 / 1000, dy = d - d * 707 / 1000;
    rect = QRVRect(rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy);
}

void QRVBorder::UpdateFlags() {
    const QRVBorderProperties& p = GetBorderProperties();
    // A reference to the live flags, so the changes below are already in place when the base class
    // runs at the end.
    uint32_t& flags = GetDrawFlags().m_Flags;
    flags = (flags | kFlagPartial | kFlagMask) & ~kFlagBackground;
    const bool bevel = p.m_Kind == kBorderBevelRaised || p.m_Kind == kBorderBevelSunken;
    const bool cutsMask = (!bevel && p.m_Radius > 0) || p.m_Kind == kBorderEllipse || p.m_Kind == kBorderPicture;
    // A border that cuts its mask uncovers part of what lies behind it, so the graphical parent,
    // if there is one, is flagged as well.
    if (cutsMask)
        if (QRVGraphicalObject* parent = GetGraphicalParent())
            parent->GetDrawFlags().m_Flags |= kFlagPartial | kFlagMask | kFlagTwoStage;
    if (p.m_Kind == kBorderNone && ChildrenHaveNoPicture())
        flags |= kFlagNothingToDraw;
    QRVGraphicalObject::UpdateFlags();
}
