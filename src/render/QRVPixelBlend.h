// Row kernels of translucent copies and tints on locked pixels, written to vectorise.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>

class QRVPalette;

namespace QRVPixelBlend {

// 24 bits, level L in 1..256, per colour byte:
//   with MMX     new = (s * L + d * (256 - L)) >> 8
//   plain        new = ((d * (256 - L)) >> 8) + ((s * L) >> 8)
void BlendRun24(const uint8_t* source, uint8_t* target, int32_t pixels, int32_t level, bool mmx);
// 8 bits: both colours from the palette, blended with the plain formula, stored as the inverse-table index.
void BlendRun8(const uint8_t* source, uint8_t* target, int32_t pixels, int32_t level, QRVPalette& palette);

// The tint of 24-bit pixels, per colour byte ((c * L) >> 8) + ((d * (255 - L)) >> 8) with L in 0..255.
class Tint24 {
public:
    Tint24(COLORREF colour, int32_t level);
    void Run(uint8_t* target, int32_t pixels) const;

private:
    uint8_t m_Term[3];
    uint16_t m_Weight;
};

// The tint of 8-bit pixels, per channel ((c * L) >> 8) + ((p * (256 - L)) >> 8) of the palette colour p,
// with L in 0..256; one table for all 256 indices.
class Tint8 {
public:
    Tint8(COLORREF colour, int32_t level, QRVPalette& palette);
    void Run(uint8_t* target, int32_t pixels) const;

private:
    uint8_t m_Index[256];
};

// Calls run(first, count) for each stretch of covered pixels; cover null covers all.
template <class Run> void ForEachCoveredRun(const uint8_t* cover, int32_t pixels, Run run) {
    if (!cover) {
        if (pixels > 0)
            run(0, pixels);
        return;
    }
    int32_t x = 0;
    while (x < pixels) {
        while (x < pixels && !cover[x])
            ++x;
        const int32_t first = x;
        while (x < pixels && cover[x])
            ++x;
        if (x > first)
            run(first, x - first);
    }
}

} // namespace QRVPixelBlend
