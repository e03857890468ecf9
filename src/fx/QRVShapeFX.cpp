/*
 * Reveals a picture through a mask of growing shapes, or scales it between nothing and full size.
 * For shapes, Prepare sizes the tiles and makes the mask, DrawStep redraws the mask for the
 * current size and angle, and Paint copies the picture through it. The zoom keeps just the last
 * step and computes its rects from that whenever it draws or paints. Both run a hide as the show
 * backwards, and both skip steps that would change no pixel.
 */
#include "fx/QRVShapeFX.h"

#include "fx/QRVMaskBitmap.h"
#include "fx/QRVScrollFX.h"
#include "render/QRVGraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

QRV_REGISTER_FX_PROPERTIES(QRVShapeFX::ShapeFXProperties)
QRV_REGISTER_FX_PROPERTIES(QRVZoomFX::ZoomFXProperties)

namespace {

constexpr double kPi = 3.1415926535;
constexpr int32_t kMaxPoints = 50;
constexpr int32_t kFewestPoints = 3;
constexpr int32_t kMaxTiles = 100;
// Far beyond any picture, yet safely an int: corners further out are clipped by the rasteriser.
constexpr double kFarCoordinate = 1 << 28;

// The clamp comes first because casting a double beyond the int range is undefined. The fraction
// is dropped toward zero, so -2.7 becomes -2.
int32_t Truncated(double value) {
    return int32_t(std::clamp(value, -kFarCoordinate, kFarCoordinate));
}

// Out of range means one tile, not the nearest limit: 0 and 101 both give 1, as does a value above
// the signed range, which turns negative in the cast. The result can therefore be used as a
// divisor.
int32_t TileCount(uint32_t wanted) {
    const int32_t count = int32_t(wanted);
    return count <= 0 || count > kMaxTiles ? 1 : count;
}

} // namespace

// ---- Shape ----

void QRVShapeFX::ShapeFXProperties::ReadFields(QRVCompiledFile& file) {
    ReadOptional(m_Shape, uint8_t{kCircle}, [&] { return ReadUInt8(file); });
    // The fallbacks for a short record differ from the member defaults: a missing ratio becomes 0
    // and a missing duration 1000, while a record built with no data keeps 256 and 500.
    ReadOptional(m_PointRatio, int16_t{0}, [&] { return int16_t(ReadUInt16(file)); });
    ReadOptional(m_Points, int16_t{5}, [&] { return int16_t(ReadUInt16(file)); });
    ReadOptional(m_Columns, 1u, [&] { return ReadUInt32(file); });
    ReadOptional(m_Rows, 1u, [&] { return ReadUInt32(file); });
    ReadOptional(m_Rotation, 0, [&] { return ReadInt32(file); });
    ReadOptional(m_Duration, 1000u, [&] { return ReadUInt32(file); });
}

QRVShapeFX::QRVShapeFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                       QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVTimedFX(target, under, owner) {
    const ShapeFXProperties properties = PropertiesOf<ShapeFXProperties>(reference);
    m_Shape = properties.m_Shape;
    m_PointRatio = properties.m_PointRatio;
    // A count of -1 or 51 becomes 3 rather than the nearest limit. Zero is kept, and DrawCorners
    // then draws nothing.
    m_Points =
        properties.m_Points < 0 || properties.m_Points > kMaxPoints ? kFewestPoints : properties.m_Points;
    m_Columns = TileCount(properties.m_Columns);
    m_Rows = TileCount(properties.m_Rows);
    m_Rotation = properties.m_Rotation;
    m_Duration = properties.m_Duration;
    // A star needs two entries per point, its tip and the inner corner after it; a polygon fills
    // only the first half.
    m_PointArray.resize(size_t(2) * size_t(m_Points));
}

QRVShapeFX::~QRVShapeFX() = default;

// Needs m_Direction to be set already, since MakeMask fills the mask by it. The bounds start as
// the whole rect so that the first step refreshes all of it.
void QRVShapeFX::Prepare() {
    const QRVRect rect = GetRect();
    m_Mask = MakeMask();
    m_PreviousBounds = rect;
    // The division drops the remainder: 100 pixels in 3 columns make tiles of 33.
    m_TileWidth = rect.GetWidth() / m_Columns;
    m_TileHeight = rect.GetHeight() / m_Rows;
    // Five steps per pixel of the longer tile side, so one step increment grows that side by one
    // pixel.
    m_Total = kStepsPerPixel * std::max(m_TileWidth, m_TileHeight);
    m_ShapesDrawn = false;
}

// A tile narrower than a pixel has nothing to grow in: the effect ends at its first tick.
int32_t QRVShapeFX::GetTotalSteps() {
    // A zero total keeps the ticks from calling DrawStep, and so keeps DrawShapes from dividing by
    // an m_Total of 0 when both tile sides are 0.
    return m_TileWidth < 1 || m_TileHeight < 1 ? 0 : m_Total;
}

void QRVShapeFX::DrawStep(int32_t step) {
    DrawShapes(m_Direction == 1 ? m_Total - step : step);
}

// Scales the tile by s over m_Total and centres the result in the first tile. A 100 by 50 tile has
// a total of 500; at s 250 the box is 50 by 25, placed 25 pixels in and 12 down. The draw methods
// repeat the shape over the other tiles and return the bounds of them all.
void QRVShapeFX::DrawShapes(int32_t s) {
    const QRVRect rect = GetRect();
    const int32_t sw = int32_t(int64_t(m_TileWidth) * s / m_Total);
    const int32_t sh = int32_t(int64_t(m_TileHeight) * s / m_Total);
    QRVRect box;
    box.left = rect.left + (m_TileWidth - sw) / 2;
    box.right = box.left + sw;
    box.top = rect.top + (m_TileHeight - sh) / 2;
    box.bottom = box.top + sh;
    // The turn grows along with the size and reaches the full m_Rotation, in degrees, at s equal
    // to m_Total.
    const int32_t angle = int32_t(int64_t(m_Rotation) * s / m_Total);
    // In that 100 by 50 tile, s 250 to 254 all give 50 by 25, so without a turn only the first of
    // them redraws the mask.
    if (m_ShapesDrawn && sw == m_DrawnWidth && sh == m_DrawnHeight && angle == m_DrawnAngle)
        return;
    m_ShapesDrawn = true;
    m_DrawnWidth = sw;
    m_DrawnHeight = sh;
    m_DrawnAngle = angle;
    QRVGraphicsContext* mask = m_Mask->GetContext();
    // The shapes are drawn afresh each time; without clearing, a shrinking or turning shape would
    // leave its earlier outline in the mask.
    mask->ClearMaskRect(rect);
    mask->SetMaskPen(true, 1, PS_SOLID);
    mask->SetMaskBrush(true);
    if (m_Shape == kCircle)
        box = DrawCircles(box);
    else if (m_Shape == kPolygon || m_Shape == kStar)
        box = DrawCorners(box, angle, m_Shape == kStar);
    // Shapes reach past their boxes and so past the effect rect. The empty rect from DrawCorners
    // ends up with no or negative width here, which QRVBoundingRect leaves out.
    box.left = std::max(box.left, rect.left);
    box.top = std::max(box.top, rect.top);
    box.right = std::min(box.right, rect.right);
    box.bottom = std::min(box.bottom, rect.bottom);
    // In modal mode the draw methods have already painted. Otherwise the previous bounds are added
    // so that the area a shrinking shape leaves is refreshed too.
    if (!m_Modal)
        InvalidateOnParent(QRVBoundingRect(box, m_PreviousBounds));
    m_PreviousBounds = box;
}

// Only the right and bottom edges move, because the given rect belongs to the top left tile: 3
// columns of 33 add 66 to the right.
QRVRect QRVShapeFX::OverAllTiles(const QRVRect& first) const {
    QRVRect all = first;
    all.right += m_TileWidth * (m_Columns - 1);
    all.bottom += m_TileHeight * (m_Rows - 1);
    return all;
}

// A circle through the corners of the box, in every tile.
QRVRect QRVShapeFX::DrawCircles(const QRVRect& box) {
    // The radius is half the box's diagonal, rounded: a 30 by 40 box has a diagonal of 50 and a
    // radius of 25. Passing through the corners lets the full-size circle cover its whole tile.
    // Squaring in double avoids int overflow.
    const double d =
        std::sqrt(double(box.GetWidth()) * box.GetWidth() + double(box.GetHeight()) * box.GetHeight());
    const int32_t h = Truncated((d + 1) / 2);
    const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const QRVRect first(cx - h, cy - h, cx + h, cy + h);
    QRVGraphicsContext* mask = m_Mask->GetContext();
    for (int32_t row = 0; row < m_Rows; ++row) {
        for (int32_t column = 0; column < m_Columns; ++column) {
            const QRVRect circle = first.GetTranslated(column * m_TileWidth, row * m_TileHeight);
            mask->DrawEllipse(circle);
            if (m_Modal)
                PaintDirectly(circle);
        }
    }
    return OverAllTiles(first);
}

// A regular polygon whose inner circle passes through the box's corners, or a star with its tips further
// out, turned by the angle, in every tile.
QRVRect QRVShapeFX::DrawCorners(const QRVRect& box, int32_t angle, bool star) {
    const int32_t n = m_Points;
    // Fewer than three corners make no polygon (and no finite radius).
    if (n <= 0 || (!star && n < kFewestPoints))
        return QRVRect(0, 0, 0, 0);
    const double d =
        std::sqrt(double(box.GetWidth()) * box.GetWidth() + double(box.GetHeight()) * box.GetHeight());
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // Taking off 90 degrees puts the first corner straight above the centre at angle 0, as y grows
    // downwards.
    double theta = (double(angle) - 90) * kPi / 180;
    // The sign of the ratio alone turns the shape by half the spacing of its corners, polygons
    // included: with 4 corners that is 45 degrees, so a square lies flat instead of standing on a
    // tip.
    if (m_PointRatio < 0)
        theta += kPi / n;
    double outer;
    int32_t count;
    if (!star) {
        // The sides of the polygon are nearest to the centre at their middles, by the factor
        // cos(pi / n). Dividing by it keeps those middles at d / 2: for d 100 and 4 corners the
        // corners lie about 70.7 out.
        outer = (d / 2) / std::cos(kPi / n);
        for (int32_t i = 0; i < n; ++i, theta += 2 * kPi / n)
            m_PointArray[size_t(i)] =
                POINT{Truncated(std::cos(theta) * outer + cx), Truncated(std::sin(theta) * outer + cy)};
        count = n;
    } else {
        const double inner = d / 2;
        // The ratio counts in 256ths of the inner radius: 256 puts the tips twice as far out, 0
        // level with the inner corners.
        outer = (1 + std::abs(int32_t(m_PointRatio)) / 256.0) * inner;
        for (int32_t i = 0; i < n; ++i) {
            // Tips take the even entries and inner corners the odd ones, half a spacing apart, so
            // that the outline alternates between the two radii.
            m_PointArray[size_t(2 * i)] =
                POINT{Truncated(std::cos(theta) * outer + cx), Truncated(cy + outer * std::sin(theta))};
            const double between = theta + kPi / n;
            m_PointArray[size_t(2 * i + 1)] =
                POINT{Truncated(cx + inner * std::cos(between)), Truncated(cy + inner * std::sin(between))};
            theta = between + kPi / n;
        }
        count = 2 * n;
    }
    QRVGraphicsContext* mask = m_Mask->GetContext();
    // A separate copy is shifted for each tile, so m_PointArray keeps the corners of the first
    // tile for GetShapePoints.
    std::vector<POINT> tile(m_PointArray.begin(), m_PointArray.begin() + count);
    for (int32_t row = 0; row < m_Rows; ++row) {
        for (int32_t column = 0; column < m_Columns; ++column) {
            for (int32_t i = 0; i < count; ++i)
                tile[size_t(i)] = POINT{m_PointArray[size_t(i)].x + column * m_TileWidth,
                                        m_PointArray[size_t(i)].y + row * m_TileHeight};
            mask->DrawPolygon(tile.data(), count);
        }
    }
    // The corners lie on the outer circle at any angle, so its square bounds them all. The extra
    // pixel makes up for the fraction that truncation drops.
    const int32_t t = Truncated(outer);
    const int32_t icx = int32_t(cx), icy = int32_t(cy);
    const QRVRect all = OverAllTiles(QRVRect(icx - t - 1, icy - t - 1, icx + t + 1, icy + t + 1));
    if (m_Modal)
        PaintDirectly(all);
    return all;
}

void QRVShapeFX::Paint(const QRVRect& source, const QRVRect& dest) {
    // The old picture goes down first, since the masked copy leaves it visible wherever no shape
    // has been drawn.
    DrawUnder(source, dest);
    DrawPicture(source, dest, m_Mask ? m_Mask->GetContext() : nullptr);
}

// ---- Zoom ----

void QRVZoomFX::ZoomFXProperties::ReadFields(QRVCompiledFile& file) {
    ReadOptional(m_Duration, 1000u, [&] { return ReadUInt32(file); });
    ReadOptional(m_Anchor, uint8_t{kCentre | kMiddle}, [&] { return ReadUInt8(file); });
}

QRVZoomFX::QRVZoomFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                     QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVTimedFX(target, under, owner) {
    const ZoomFXProperties properties = PropertiesOf<ZoomFXProperties>(reference);
    m_Duration = properties.m_Duration;
    m_Anchor = properties.m_Anchor;
}

void QRVZoomFX::Prepare() {
    const QRVRect rect = GetRect();
    m_PreviousRect = rect;
    m_Total = QRVShapeFX::kStepsPerPixel * std::max(rect.GetWidth(), rect.GetHeight());
    // Paint may come before the first tick, so this is already the starting end: full size for a
    // hide, nothing for a show.
    m_LastStep = m_Direction == 1 ? m_Total : 0;
    m_StepDrawn = false;
}

// At step 500 of 1000 a 200 by 100 rect gives 100 by 50, set 50 in and 25 down when centred.
// Without a total the size is zero, which also avoids the division.
QRVRect QRVZoomFX::GetZoomRect(int32_t step) const {
    const QRVRect rect = GetRect();
    const int64_t width = rect.GetWidth(), height = rect.GetHeight();
    const int32_t w = m_Total > 0 ? int32_t(step * width / m_Total) : 0;
    const int32_t h = m_Total > 0 ? int32_t(step * height / m_Total) : 0;
    QRVRect zoomed;
    // With both horizontal bits set neither case matches, and the left edge is used as it is with
    // none set.
    switch (m_Anchor & kHorizontalMask) {
    case kCentre:
        zoomed.left = rect.left + (int32_t(width) - w) / 2;
        break;
    case kRight:
        zoomed.left = rect.right - w;
        break;
    default:
        zoomed.left = rect.left;
        break;
    }
    switch (m_Anchor & kVerticalMask) {
    case kMiddle:
        zoomed.top = rect.top + (int32_t(height) - h) / 2;
        break;
    case kBottom:
        zoomed.top = rect.bottom - h;
        break;
    default:
        zoomed.top = rect.top;
        break;
    }
    zoomed.right = zoomed.left + w;
    zoomed.bottom = zoomed.top + h;
    return zoomed;
}

// With an effect rect from 0 to 200 and a zoomed rect from 50 to 150, magnifying takes x 0 to 50
// and x 200 to 150; otherwise x 75 goes back to 50. Sides are taken as at least 1, so a zoomed
// rect of zero size does not divide by zero.
QRVRect QRVZoomFX::MapRect(const QRVRect& r, int32_t step) const {
    const QRVRect e = GetRect();
    const QRVRect z = GetZoomRect(step);
    const int64_t zw = std::max(z.GetWidth(), 1), zh = std::max(z.GetHeight(), 1);
    const int64_t ew = std::max(e.GetWidth(), 1), eh = std::max(e.GetHeight(), 1);
    if (m_Anchor & kMagnify)
        return QRVRect(
            z.left + int32_t((r.left - e.left) * zw / ew), z.top + int32_t((r.top - e.top) * zh / eh),
            z.left + int32_t((r.right - e.left) * zw / ew), z.top + int32_t((r.bottom - e.top) * zh / eh));
    return QRVRect(e.left + int32_t((r.left - z.left) * ew / zw), e.top + int32_t((r.top - z.top) * eh / zh),
                   e.left + int32_t((r.right - z.left) * ew / zw),
                   e.top + int32_t((r.bottom - z.top) * eh / zh));
}

void QRVZoomFX::DrawStep(int32_t step) {
    const int32_t s = m_Direction == 1 ? m_Total - step : step;
    // Returning early may leave m_LastStep behind, which is harmless because both steps give the
    // same zoomed rect.
    if (m_StepDrawn && GetZoomRect(s) == GetZoomRect(m_LastStep))
        return;
    m_StepDrawn = true;
    // Magnifying changes the whole effect rect at each step, shrinking only the zoomed part.
    const QRVRect shown = (m_Anchor & kMagnify) ? GetRect() : GetZoomRect(s);
    // Must be stored before ShowRect, which in modal mode calls Paint at once, and Paint takes its
    // step from here.
    m_LastStep = s;
    ShowRect(QRVBoundingRect(shown, m_PreviousRect));
    m_PreviousRect = shown;
}

void QRVZoomFX::Paint(const QRVRect& source, const QRVRect& dest) {
    const int32_t dx = dest.left - source.left, dy = dest.top - source.top;
    if (m_Anchor & kMagnify) {
        // The magnified part fills the destination, so nothing beneath is drawn.
        DrawPicture(MapRect(source, m_LastStep), dest, nullptr);
        return;
    }
    const QRVRect zoomed = GetZoomRect(m_LastStep);
    QRVRect inside;
    const bool meets = inside.SetIntersection(source, zoomed);
    const bool within = zoomed.left >= source.left && zoomed.top >= source.top &&
                        zoomed.right <= source.right && zoomed.bottom <= source.bottom;
    if (m_Under && !within)
        DrawUnder(source, source.GetTranslated(dx, dy));
    if (meets)
        DrawPicture(MapRect(inside, m_LastStep), inside.GetTranslated(dx, dy), nullptr);
}
