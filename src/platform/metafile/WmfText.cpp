/*
 * Turns metafile text records into GDI calls: one function builds a font, the other two draw
 * strings. Each takes its fields from a shared reader in stored order, so the order of the reads
 * is the record layout and must not change. The drawing functions check the reader's Ok state
 * before they draw.
 */
#include "platform/metafile/MetaShared.h"
#include "platform/metafile/WmfRecords.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Characters padded to a whole WORD, as Windows metafiles store them.
std::string ReadPaddedText(KByteReader& params, size_t count) {
    // Adding count & 1 consumes the pad byte: a count of 5 takes 6 bytes, yet the string keeps 5.
    const uint8_t* p = params.Span(count + (count & 1), 1);
    return p ? std::string(reinterpret_cast<const char*>(p), count) : std::string();
}

} // namespace

HFONT CreateWmfFont(KByteReader& params) {
    LOGFONTA lf;
    lf.lfHeight = params.S16();
    lf.lfWidth = params.S16();
    lf.lfEscapement = params.S16();
    lf.lfOrientation = params.S16();
    lf.lfWeight = params.S16();
    const uint8_t* flags = params.Span(8, 1);
    if (!flags)
        return HFONT();
    SetLogFontFlags(lf, flags);
    // Recorders often store only the name and its terminator, not all 32 bytes.
    const size_t faceBytes = std::min<size_t>(params.Remaining(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, params.Span(faceBytes, 1), faceBytes);
    return CreateFontIndirectA(&lf);
}

void PlayWmfTextOut(HDC hdc, KByteReader& params) {
    const uint16_t count = params.U16();
    const std::string text = ReadPaddedText(params, count);
    const int y = params.S16(), x = params.S16();
    if (params.Ok())
        TextOutA(hdc, x, y, text.data(), count);
}

void PlayWmfExtTextOut(HDC hdc, KByteReader& params) {
    const int y = params.S16(), x = params.S16();
    const uint16_t count = params.U16();
    const UINT options = params.U16();
    RECT rect;
    // Without either option no rectangle is read, since those bytes already belong to the
    // characters.
    const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if (hasRect) {
        rect.left = params.S16();
        rect.top = params.S16();
        rect.right = params.S16();
        rect.bottom = params.S16();
    }
    const std::string text = ReadPaddedText(params, count);
    if (!params.Ok())
        return;
    std::vector<INT> advances;
    // Advances are optional: a count of 5 needs 10 more bytes, and with fewer left the vector
    // stays empty and GDI gets null.
    if (params.Remaining() >= size_t(count) * 2) {
        advances.resize(count);
        for (INT& dx : advances)
            dx = params.S16();
    }
    ExtTextOutA(hdc, x, y, options, hasRect ? &rect : nullptr, text.data(), count,
                advances.empty() ? nullptr : advances.data());
}
