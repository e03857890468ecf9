// What every picture fuzz target checks of a packed DIB that an importer accepted: a bottom-up header of
// 40 bytes within the size caps, in a block that holds its colour table and all its rows.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinMemory.h"
#include "render/QRVDIB.h"

#include <cstdint>

inline void CheckPackedDib(HGLOBAL dib) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header)
        __builtin_trap();
    const uint64_t size = GlobalSize(dib);
    if (header->biSize != 40 || header->biHeight <= 0 || header->biWidth <= 0 ||
        !QRVDIB::IsAcceptable(*header))
        __builtin_trap();
    const uint64_t colours = header->biBitCount <= 8 ? uint64_t(1) << header->biBitCount : 0;
    const uint64_t needed =
        40 + 4 * colours + uint64_t(QRVDIB::Stride(header->biWidth, header->biBitCount)) * header->biHeight;
    if (needed > size)
        __builtin_trap();
    GlobalUnlock(dib);
    GlobalFree(dib);
}
