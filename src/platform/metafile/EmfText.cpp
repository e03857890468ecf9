/*
 * Turns the parameters of EMF font and text records into an ANSI font handle and a KEmfText. Both
 * readers take fields from the KByteReader in record order, so reads must not be reordered.
 * Strings and advances are found through offsets from the start of the record, not from the
 * reader's position.
 */
#include "platform/metafile/EmfRecords.h"
#include "platform/metafile/MetaShared.h"

#include <algorithm>
#include <cmath>

namespace {

#define ETO_PDY 0x2000

// Our text engine draws single-byte text; characters beyond Latin-1 show as '?'.
char NarrowChar(uint16_t c) {
    // 0xE9 keeps its value as one byte, while 0x20AC becomes '?'.
    return c < 256 ? static_cast<char>(c) : '?';
}

LONG Scaled(LONG v, double scale) {
    // Clamping comes before rounding so the result fits a LONG; the sign survives, which matters
    // because a negative lfHeight means character height.
    return static_cast<LONG>(std::lround(std::clamp(v * scale, -1e6, 1e6)));
}

} // namespace

HFONT CreateEmfFont(KByteReader& params, double scale) {
    LOGFONTA lf;
    lf.lfHeight = Scaled(params.S32(), scale);
    lf.lfWidth = Scaled(params.S32(), scale);
    lf.lfEscapement = params.S32();
    lf.lfOrientation = params.S32();
    lf.lfWeight = params.S32();
    const uint8_t* flags = params.Span(8, 1);
    const uint8_t* face = params.Span(LF_FACESIZE, 2);
    if (!flags || !face)
        return HFONT();
    SetLogFontFlags(lf, flags);
    for (int i = 0; i < LF_FACESIZE - 1; ++i) {
        const uint16_t c = uint16_t(face[2 * i] | (face[2 * i + 1] << 8));
        if (c == 0)
            break;
        lf.lfFaceName[i] = NarrowChar(c);
    }
    return CreateFontIndirectA(&lf);
}

bool ReadEmfText(KByteReader& params, const uint8_t* record, size_t size, bool wide, KEmfText& text) {
    params.Skip(16 + 12); // bounds, graphics mode and the scales
    text.reference.x = params.S32();
    text.reference.y = params.S32();
    const uint32_t count = params.U32(), offString = params.U32();
    text.options = params.U32();
    text.rect.left = params.S32();
    text.rect.top = params.S32();
    text.rect.right = params.S32();
    text.rect.bottom = params.S32();
    const uint32_t offDx = params.U32();
    if (!params.Ok())
        return false;
    text.hasRect = (text.options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    const size_t charBytes = wide ? 2 : 1;
    // Testing offString first keeps size - offString from wrapping. With size 100 and offString
    // 90, five wide characters fit and six fail.
    if (count > size || offString > size || size_t(count) * charBytes > size - offString)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = record + offString + i * charBytes;
        text.chars += wide ? NarrowChar(uint16_t(p[0] | (p[1] << 8))) : static_cast<char>(p[0]);
    }
    // With ETO_PDY each advance is an x, y pair; the loop below keeps x and reads past y.
    const size_t stride = text.options & ETO_PDY ? 8 : 4;
    // Recorders leave the advances out (offset 0) when the text engine may place the characters itself.
    if (offDx == 0 || count == 0)
        return true;
    if (offDx > size || size_t(count) * stride > size - offDx)
        return false;
    KByteReader dx(record + offDx, size_t(count) * stride);
    for (uint32_t i = 0; i < count; ++i) {
        text.advances.push_back(dx.S32());
        if (stride == 8)
            dx.S32();
    }
    return true;
}
