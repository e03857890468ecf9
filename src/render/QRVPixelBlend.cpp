/*
 * Mixes colours into rows of pixels, taken either from a second row or from one fixed colour, for
 * 24-bit pixels and for 8-bit palette indices. The 24-bit loops see a row as a run of bytes, take
 * it in vector steps and finish the rest with the same arithmetic in scalar form, so a pixel's
 * result does not depend on where it falls. The 8-bit paths mix palette colours and turn the
 * result back into an index: copies do it for each pixel, tints once for each palette index when
 * the object is built.
 */
#include "render/QRVPixelBlend.h"

#include "render/QRVPalette.h"

#include <algorithm>
#include <cstring>

namespace QRVPixelBlend {

namespace {

// Sixteen bytes a step, widened to 16-bit lanes so that every product keeps all its bits. The widening is
// written out in each loop: passing such vectors between functions would change with the instruction set.
constexpr int32_t kStep = 16;
using KBytes = uint8_t __attribute__((vector_size(kStep)));
using KLanes = uint16_t __attribute__((vector_size(2 * kStep)));

// Rows start at any byte: the loads and stores go through memcpy, which the compiler turns into unaligned
// vector moves (a dereference of an under-aligned vector type is not honoured by every compiler).
#define QRV_LOAD_LANES(p)                                                                                    \
    ({                                                                                                       \
        KBytes loaded_;                                                                                      \
        std::memcpy(&loaded_, (p), sizeof loaded_);                                                          \
        __builtin_convertvector(loaded_, KLanes);                                                            \
    })
// Narrowing keeps the low 8 bits of each lane, so a value must already be below 256 when it is
// stored.
#define QRV_STORE_LANES(p, lanes)                                                                            \
    do {                                                                                                     \
        const KBytes stored_ = __builtin_convertvector((lanes), KBytes);                                     \
        std::memcpy((p), &stored_, sizeof stored_);                                                          \
    } while (false)

// (s * L + d * (256 - L)) >> 8: both products together stay below 65536.
void BlendBytesMmx(const uint8_t* s, uint8_t* d, int32_t bytes, uint16_t level) {
    // The two weights add up to 256, so level 256 copies the source and level 0 leaves the target.
    // With s = d = 255 and level 128 the sum is 65280, which still fits 16 bits and gives 255.
    const uint16_t inverse = uint16_t(256 - level);
    int32_t i = 0;
    for (; i + kStep <= bytes; i += kStep) {
        const KLanes a = QRV_LOAD_LANES(s + i), b = QRV_LOAD_LANES(d + i);
        QRV_STORE_LANES(d + i, (a * level + b * inverse) >> 8);
    }
    for (; i < bytes; ++i)
        d[i] = uint8_t(uint16_t(s[i] * level + d[i] * inverse) >> 8);
}

// ((d * (256 - L)) >> 8) + ((s * L) >> 8).
void BlendBytesPlain(const uint8_t* s, uint8_t* d, int32_t bytes, uint16_t level) {
    // Each product loses its fraction separately, so the result can be one lower than with a
    // single shift: s = d = 255 at level 128 gives 127 + 127 = 254.
    const uint16_t inverse = uint16_t(256 - level);
    int32_t i = 0;
    for (; i + kStep <= bytes; i += kStep) {
        const KLanes a = QRV_LOAD_LANES(s + i), b = QRV_LOAD_LANES(d + i);
        QRV_STORE_LANES(d + i, ((b * inverse) >> 8) + ((a * level) >> 8));
    }
    for (; i < bytes; ++i)
        d[i] = uint8_t((uint16_t(d[i] * inverse) >> 8) + (uint16_t(s[i] * level) >> 8));
}

} // namespace

void BlendRun24(const uint8_t* source, uint8_t* target, int32_t pixels, int32_t level, bool mmx) {
    // The clamp keeps 256 - level from going below zero, which would wrap in the unsigned 16-bit
    // weight.
    const uint16_t l = uint16_t(std::clamp(level, 0, 256));
    if (mmx)
        BlendBytesMmx(source, target, 3 * pixels, l);
    else
        BlendBytesPlain(source, target, 3 * pixels, l);
}

void BlendRun8(const uint8_t* source, uint8_t* target, int32_t pixels, int32_t level, QRVPalette& palette) {
    const RGBQUAD* colours = palette.GetEntries();
    const uint8_t* inverse = palette.GetInverseTable();
    // Without both tables the target row stays as it was.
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
    // The terms are in the byte order of a 24-bit DIB pixel: blue, green, red. Blue 200 at level
    // 128 gives 100. Term and weighted target together reach at most 254, so the sum in Run cannot
    // wrap.
    m_Term[0] = uint8_t((GetBValue(colour) * l) >> 8);
    m_Term[1] = uint8_t((GetGValue(colour) * l) >> 8);
    m_Term[2] = uint8_t((GetRValue(colour) * l) >> 8);
    m_Weight = uint16_t(255 - l);
}

void Tint24::Run(uint8_t* target, int32_t pixels) const {
    // Three steps hold whole pixels, so each step meets its own channel pattern.
    KLanes terms[3];
    // Since 16 is not a multiple of 3, the second vector starts at green and the third at red.
    // After 48 bytes, or 16 pixels, the pattern repeats.
    for (int v = 0; v < 3; ++v)
        for (int lane = 0; lane < kStep; ++lane)
            terms[v][lane] = m_Term[(kStep * v + lane) % 3];
    const int32_t bytes = 3 * pixels;
    int32_t i = 0;
    for (; i + 3 * kStep <= bytes; i += 3 * kStep)
        for (int v = 0; v < 3; ++v) {
            uint8_t* p = target + i + kStep * v;
            QRV_STORE_LANES(p, terms[v] + ((QRV_LOAD_LANES(p) * m_Weight) >> 8));
        }
    // The vector loop stops at a multiple of 48, so i % 3 is still the channel.
    for (; i < bytes; ++i)
        target[i] = uint8_t(m_Term[i % 3] + (uint16_t(target[i] * m_Weight) >> 8));
}

Tint8::Tint8(COLORREF colour, int32_t level, QRVPalette& palette) {
    const RGBQUAD* colours = palette.GetEntries();
    const int32_t l = std::clamp(level, 0, 256);
    auto mix = [l](int c, int p) { return uint8_t(((c * l) >> 8) + ((p * (256 - l)) >> 8)); };
    // The table is fixed here: a later change of the palette does not reach it.
    for (int i = 0; i < 256; ++i) {
        if (!colours) {
            // Without palette colours each index maps to itself, and Run changes nothing.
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
