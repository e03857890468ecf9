/*
 * Opens a picture in strips whose common width follows the step number. Prepare measures the area
 * and must run first, because the strip size and the rectangle come from it. DrawStep sets the
 * width and shows the strips, while Paint draws what lies under them and then the picture inside
 * each one. Both take their geometry from GetStrip, which depends on the current m_Width.
 */
#include "fx/QRVBlindFX.h"

#include <algorithm>

QRV_REGISTER_FX_PROPERTIES(QRVBlindFX::BlindFXProperties)

void QRVBlindFX::BlindFXProperties::ReadFields(QRVCompiledFile& file) {
    m_Count = int16_t(ReadUInt16(file));
    m_Style = ReadUInt8(file);
    m_Duration = int16_t(ReadUInt16(file));
    m_Stationary = ReadUInt8(file);
    m_Vertical = ReadUInt8(file);
}

QRVBlindFX::QRVBlindFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                       QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVTimedFX(target, under, owner) {
    const BlindFXProperties properties = PropertiesOf<BlindFXProperties>(reference);
    // A negative duration counts as none; fewer than one strip as one; unknown styles open from the start.
    m_Duration = DWORD(std::max<int16_t>(properties.m_Duration, 0));
    m_Count = std::max<int32_t>(properties.m_Count, 1);
    m_Style = properties.m_Style > kFromBothEdges ? uint8_t{kFromStart} : properties.m_Style;
    m_Stationary = properties.m_Stationary != 0;
    m_Vertical = properties.m_Vertical != 0;
}

void QRVBlindFX::Prepare() {
    m_Rect = GetRect();
    const int32_t extent = m_Vertical ? m_Rect.GetWidth() : m_Rect.GetHeight();
    // The styles from the middle and from both edges open each strip with two moving pieces, so
    // there are twice as many pieces of about half the size.
    const int32_t n = m_Style <= kFromEnd ? m_Count : 2 * m_Count;
    // Rounded up so that the last step covers the widest strip: 100 pixels in 3 strips are cut 33,
    // 33 and 34 wide, and (100 + 2) / 3 gives 34.
    m_StripSize = (extent + n - 1) / n;
    m_Width = 0;
}

int32_t QRVBlindFX::GetStripCount() const {
    if (m_Width == 0)
        return 0;
    return m_Style <= kFromEnd ? m_Count : 2 * m_Count;
}

QRVBlindFX::Strip QRVBlindFX::GetStrip(int32_t i) const {
    // With two pieces to a strip, pieces 2c and 2c + 1 belong to strip c.
    const int32_t c = m_Style <= kFromEnd ? i : i / 2;
    const int32_t origin = m_Vertical ? m_Rect.left : m_Rect.top;
    const int64_t extent = m_Vertical ? m_Rect.GetWidth() : m_Rect.GetHeight();
    // Each edge is taken from the full extent, so rounding errors don't add up and neighbouring
    // strips meet without a gap.
    const int32_t start = origin + int32_t(c * extent / m_Count);
    const int32_t end = origin + int32_t((c + 1) * extent / m_Count);
    const int32_t w = m_Width, total = m_StripSize;
    int32_t from, to, offset;
    const bool fromStart = m_Style == kFromStart || (m_Style == kFromBothEdges && i % 2 == 0);
    const bool fromEnd = m_Style == kFromEnd || (m_Style == kFromBothEdges && i % 2 == 1);
    if (fromStart) {
        // The offset slides the picture in with the moving edge: with total 34 and w 10 it is 24,
        // so the strip shows picture columns 24 to 33, and at full width it is 0.
        from = start, to = start + w, offset = total - w;
    } else if (fromEnd) {
        from = end - w, to = end, offset = w - total;
    } else {
        const int32_t mid = (start + end) / 2;
        if (i % 2 == 1)
            from = mid - w, to = mid, offset = w - total;
        else
            from = mid, to = mid + w, offset = total - w;
    }
    if (m_Stationary)
        offset = 0;
    QRVRect rect = m_Rect;
    if (m_Vertical)
        rect.left = from, rect.right = to;
    else
        rect.top = from, rect.bottom = to;
    return Strip{rect, offset};
}

void QRVBlindFX::DrawStep(int32_t step) {
    const int32_t w = m_Direction == 1 ? m_StripSize - step : step;
    // A shrinking strip shows its old, wider extent once more.
    m_Width = std::max(m_Width, w);
    for (int32_t i = 0; i < GetStripCount(); ++i) {
        const QRVRect strip = GetStrip(i).rect;
        ShowRect(strip);
    }
    // Stored after the loop: at width zero GetStripCount answers 0, and a closing strip would not
    // be shown a last time.
    m_Width = w;
}

void QRVBlindFX::Paint(const QRVRect& source, const QRVRect& dest) {
    DrawUnder(source, dest);
    const int32_t dx = dest.left - source.left, dy = dest.top - source.top;
    for (int32_t i = 0; i < GetStripCount(); ++i) {
        const Strip strip = GetStrip(i);
        QRVRect shown;
        if (!shown.SetIntersection(strip.rect, source))
            continue;
        // Only the picture side takes the offset; the destination keeps the strip's own place.
        const QRVRect picture =
            m_Vertical ? shown.GetTranslated(strip.offset, 0) : shown.GetTranslated(0, strip.offset);
        DrawPicture(picture, shown.GetTranslated(dx, dy), nullptr);
    }
}
