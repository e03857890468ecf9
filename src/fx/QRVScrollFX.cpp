/*
 * Moves a picture by a shift that DrawStep derives from the distance still to go, in whole edge
 * lengths of the effect rect. The scroll turns that shift into a revealed rect and a picture
 * offset, the slide into one offset for the new picture and one for the old. Paint reads only this
 * stored state, so Prepare has to set the sizes and a starting state before a step or a paint can
 * use them.
 */
#include "fx/QRVScrollFX.h"

#include "render/QRVBitmapObjectSurface.h"

#include <algorithm>

QRV_REGISTER_FX_PROPERTIES(QRVScrollFX::ScrollFXProperties)
QRV_REGISTER_FX_PROPERTIES(QRVSlideFX::SlideFXProperties)

namespace {

// Products of three 32-bit values need more than 64 bits. Offsets are held well inside the int range, so
// that moving rects by them and back cannot overflow.
constexpr int32_t kFarOffset = 1 << 30;

int32_t HeldToInt(__int128 value) {
    return int32_t(value < -kFarOffset ? -kFarOffset : value > kFarOffset ? kFarOffset : value);
}

// The distance still to go: the whole total at the start of a show, none at the start of a hide.
int32_t Remaining(int32_t direction, int32_t step, int32_t total) {
    // With a total of 200, step 50 leaves 150 when showing and 50 when hiding.
    return direction == 0 ? total - step : step;
}

} // namespace

POINT QRVDirectionShift(int32_t width, int32_t height, int32_t dx, int32_t dy, int32_t r, int32_t total) {
    // Besides having no distance to cover, a total of zero would divide by zero below.
    if (total <= 0)
        return POINT{0, 0};
    // Widening the first factor makes the whole product 128-bit, and dividing last keeps the
    // precision: 200 wide, dx 1, r 150 of 200 gives 150.
    return POINT{HeldToInt(__int128(width) * dx * r / total), HeldToInt(__int128(height) * dy * r / total)};
}

QRVRect QRVBoundingRect(const QRVRect& a, const QRVRect& b) {
    // Emptiness is judged by size, so an inverted rect counts as empty too. If both are empty, b
    // comes back and is still empty.
    if (a.GetWidth() <= 0 || a.GetHeight() <= 0)
        return b;
    if (b.GetWidth() <= 0 || b.GetHeight() <= 0)
        return a;
    QRVRect both;
    both.SetUnion(a, b);
    return both;
}

// ---- Scroll ----

void QRVScrollFX::ScrollFXProperties::ReadFields(QRVCompiledFile& file) {
    m_Dx = ReadInt32(file);
    m_Dy = ReadInt32(file);
    m_Duration = ReadUInt32(file);
    m_Wipe = int16_t(ReadUInt16(file));
}

QRVScrollFX::QRVScrollFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                         QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVTimedFX(target, under, owner) {
    const ScrollFXProperties properties = PropertiesOf<ScrollFXProperties>(reference);
    m_Dx = properties.m_Dx;
    m_Dy = properties.m_Dy;
    m_Duration = properties.m_Duration;
    m_Wipe = properties.m_Wipe != 0;
}

void QRVScrollFX::Prepare() {
    // Starting from the whole rect makes the first DrawStep refresh the full effect area, whatever
    // it reveals.
    m_Revealed = GetRect();
    m_Width = m_Revealed.GetWidth();
    m_Height = m_Revealed.GetHeight();
    m_Total = std::max(m_Width, m_Height);
    DrawStep(0);
}

void QRVScrollFX::DrawStep(int32_t step) {
    const QRVRect old = m_Revealed;
    const QRVRect rect = GetRect();
    const POINT shift =
        QRVDirectionShift(m_Width, m_Height, m_Dx, m_Dy, Remaining(m_Direction, step, m_Total), m_Total);
    // A 200 by 100 rect at the origin with dx 1, dy 0 and 150 to go reveals x 150 to 200. The
    // scroll then reads the picture at offset -150, so its columns 0 to 50 enter there; the wipe
    // keeps offset 0 and uncovers columns 150 to 200 in place.
    m_Revealed.SetIntersection(rect, rect.GetTranslated(shift.x, shift.y));
    m_Offset = m_Wipe ? POINT{0, 0} : POINT{-shift.x, -shift.y};
    // The old rect is included because a hide shrinks the revealed part, and the strip it gives up
    // must be repainted as well.
    ShowRect(QRVBoundingRect(old, m_Revealed));
}

void QRVScrollFX::Paint(const QRVRect& source, const QRVRect& dest) {
    DrawUnder(source, dest);
    QRVRect shown;
    if (!shown.SetIntersection(source, m_Revealed))
        return;
    DrawPicture(shown.GetTranslated(m_Offset.x, m_Offset.y),
                shown.GetTranslated(dest.left - source.left, dest.top - source.top), nullptr);
}

// ---- Slide ----

void QRVSlideFX::SlideFXProperties::ReadFields(QRVCompiledFile& file) {
    m_Dx = ReadInt32(file);
    m_Dy = ReadInt32(file);
    m_Duration = ReadUInt32(file);
}

QRVSlideFX::QRVSlideFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                       QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVTimedFX(target, under, owner) {
    const SlideFXProperties properties = PropertiesOf<SlideFXProperties>(reference);
    m_Dx = properties.m_Dx;
    m_Dy = properties.m_Dy;
    m_Duration = properties.m_Duration;
}

// The old picture leaves on each axis by its own sign: pushed ahead of the new one for a positive
// direction, drawn back from the far side for a negative one.
POINT QRVSlideFX::UnderOffsetFor(const POINT& offset) const {
    // For length 200, d 1 and o 150 the result is -50, which Paint shows as the old picture 50
    // pixels to the right; d -1 and o -150 give 50, a move to the left. A zero d leaves the axis
    // still. Widening d before negating it keeps the lowest int from overflowing.
    const auto axis = [](int32_t d, int32_t length, int32_t o) {
        return d >= 0 ? HeldToInt(-(int64_t(d) * (int64_t(length) - o)))
                      : HeldToInt(-int64_t(d) * (int64_t(length) + o));
    };
    return POINT{axis(m_Dx, m_Width, offset.x), axis(m_Dy, m_Height, offset.y)};
}

void QRVSlideFX::Prepare() {
    const QRVRect rect = GetRect();
    m_Width = rect.GetWidth();
    m_Height = rect.GetHeight();
    m_Total = std::max(m_Width, m_Height);
    // This is the shift of step 0, stored without drawing, so that the first DrawStep can measure
    // its movement from it.
    m_Offset = QRVDirectionShift(m_Width, m_Height, m_Dx, m_Dy, m_Direction == 0 ? m_Total : 0, m_Total);
    m_UnderOffset = UnderOffsetFor(m_Offset);
}

void QRVSlideFX::DrawStep(int32_t step) {
    const POINT next =
        QRVDirectionShift(m_Width, m_Height, m_Dx, m_Dy, Remaining(m_Direction, step, m_Total), m_Total);
    m_UnderOffset = UnderOffsetFor(next);
    if (m_Owner) {
        // m_Offset still holds the previous shift here, so the difference is the movement since
        // then: from 150 to 140 the content moves 10 pixels right. Storing the new shift earlier
        // would make it zero.
        const QRVRect exposed = m_Owner->ScrollRect(GetRect(), m_Offset.x - next.x, m_Offset.y - next.y);
        ShowRect(exposed);
    }
    m_Offset = next;
}

void QRVSlideFX::Paint(const QRVRect& source, const QRVRect& dest) {
    const QRVRect rect = GetRect();
    // Adding o to a destination point gives the matching point in the picture, with the distance
    // between source and dest taken into account.
    const POINT o{HeldToInt(__int128(m_Offset.x) - dest.left + source.left),
                  HeldToInt(__int128(m_Offset.y) - dest.top + source.top)};
    QRVRect shown;
    if (shown.SetIntersection(rect.GetTranslated(-o.x, -o.y), dest))
        DrawPicture(shown.GetTranslated(o.x, o.y), shown, nullptr);
    if (m_Under && shown.SetIntersection(rect.GetTranslated(-m_UnderOffset.x, -m_UnderOffset.y), dest))
        DrawUnder(shown.GetTranslated(m_UnderOffset.x, m_UnderOffset.y), shown);
}
