#include "render/QRVPixelBlend.h"

#include "render/QRVPalette.h"

#include <algorithm>

namespace QRVPixelBlend {

namespace {

void BlendBytesMmx(const uint8_t* s, uint8_t* d, int32_t bytes, uint16_t level) {
    const uint16_t inverse = uint16_t(256 - level);
    // Both products together stay below 65536, so 16-bit lanes hold the sum.
    for (int32_t i = 0; i < bytes; ++i)
        d[i] = uint8_t(uint16_t(s[i] * level + d[i] * inverse) >> 8);
}

void BlendBytesPlain(const uint8_t* s, uint8_t* d, int32_t bytes, uint16_t level) {
    const uint16_t inverse = uint16_t(256 - level);
    for (int32_t i = 0; i < bytes; ++i)
        d[i] = uint8_t((uint16_t(d[i] * inverse) >> 8) + (uint16_t(s[i] * level) >> 8));
}

} // namespace

void BlendRun24(const uint8_t* source, uint8_t* target, int32_t pixels, int32_t level, bool mmx) {
    const uint16_t l = uint16_t(std::clamp(level, 0, 256));
    if (mmx)
        BlendBytesMmx(source, target, 3 * pixels, l);
    else
        BlendBytesPlain(source, target, 3 * pixels, l);
}

void BlendRun8(const uint8_t* source, uint8_t* target, int32_t pixels, int32_t level, QRVPalette& palette) {
    const RGBQUAD* colours = palette.GetEntries();
    const uint8_t* inverse = palette.GetInverseTable();
    if (!colours || !inverse)
        return;
    const int32_t l = std::clamp(level, 0, 256);
    auto mix = [l](int s, int d) { return uint8_t(((d * (256 - l)) >> 8) + ((s * l) >> 8)); };
    for (int32_t x = 0; x < pixels; ++x) {
        const RGBQUAD& s = colours[source[x]];
        const RGBQUAD& d = colours[target[x]];
        target[x] = inverse[QRVPalette::InverseCell(mix(s.rgbRed, d.rgbRed), mix(s.rgbGreen, d.rgbGreen),
                                                    mix(s.rgbBlue, d.rgbBlue))];
    }
}

Tint24::Tint24(COLORREF colour, int32_t level) {
    const int32_t l = std::clamp(level, 0, 255);
    m_Term[0] = uint8_t((GetBValue(colour) * l) >> 8);
    m_Term[1] = uint8_t((GetGValue(colour) * l) >> 8);
    m_Term[2] = uint8_t((GetRValue(colour) * l) >> 8);
    m_Weight = uint16_t(255 - l);
}

void Tint24::Run(uint8_t* target, int32_t pixels) const {
    const uint8_t b = m_Term[0], g = m_Term[1], r = m_Term[2];
    const uint16_t w = m_Weight;
    for (int32_t x = 0; x < pixels; ++x) {
        uint8_t* p = target + 3 * x;
        p[0] = uint8_t(b + (uint16_t(p[0] * w) >> 8));
        p[1] = uint8_t(g + (uint16_t(p[1] * w) >> 8));
        p[2] = uint8_t(r + (uint16_t(p[2] * w) >> 8));
    }
}

Tint8::Tint8(COLORREF colour, int32_t level, QRVPalette& palette) {
    const RGBQUAD* colours = palette.GetEntries();
    const int32_t l = std::clamp(level, 0, 256);
    auto mix = [l](int c, int p) { return uint8_t(((c * l) >> 8) + ((p * (256 - l)) >> 8)); };
    for (int i = 0; i < 256; ++i) {
        if (!colours) {
            m_Index[i] = uint8_t(i);
            continue;
        }
        const RGBQUAD& p = colours[i];
        m_Index[i] =
            palette.LookupIndex(RGB(mix(GetRValue(colour), p.rgbRed), mix(GetGValue(colour), p.rgbGreen),
                                    mix(GetBValue(colour), p.rgbBlue)));
    }
}

void Tint8::Run(uint8_t* target, int32_t pixels) const {
    for (int32_t x = 0; x < pixels; ++x)
        target[x] = m_Index[target[x]];
}

} // namespace QRVPixelBlend
