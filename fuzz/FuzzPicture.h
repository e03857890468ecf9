// What every picture fuzz target checks of a packed DIB that an importer accepted: a bottom-up header of
// 40 bytes within the size caps, in a block that holds its colour table and all its rows.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinMemory.h"
#include "render/QRVDIB.h"
#include "render/QRVImportContext.h"

#include <cstddef>
#include <cstdint>

#include "FuzzMemoryFile.h"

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

// A context-based importer's reader over the bytes: a status and no result, or status 0 and a whole DIB.
inline int FuzzContextImporter(const uint8_t* data, size_t size, const char* path, QRVContextReader read) {
    FuzzMemoryFile file(data, size);
    QRVImportContext context;
    context.path = path;
    if (read(context, file) == 0)
        CheckPackedDib(context.result);
    else if (context.result)
        __builtin_trap();
    return 0;
}
