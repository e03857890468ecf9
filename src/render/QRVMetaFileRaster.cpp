/*
 * Plays a metafile onto a white bitmap that matches the screen and converts the bitmap to a packed
 * DIB. The memory DC maps the target rectangle onto the bitmap's pixels. On palette displays the
 * records are played a second time through a callback that finds the palette they realise; that
 * palette, or null, goes into the conversion with the bitmap.
 */
#include "render/QRVMetaFileRaster.h"

#include "render/QRVImportContext.h"

#include <vector>

namespace {

// What playing the records a second time finds: the palette a select-palette record names, copied whole
// once a realize-palette record has been played.
struct KPaletteCapture {
    HPALETTE selected{};
    HPALETTE captured{};
};

int CapturePalette(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
    auto* capture = reinterpret_cast<KPaletteCapture*>(data);
    // Playing the record, not just looking at it, keeps the handle table filled for the
    // select-palette records that follow.
    PlayMetaFileRecord(dc, table, record, UINT(objects));
    if (record->rdFunction == META_SELECTPALETTE) {
        const WORD index = WORD(record->rdParm[0]);
        if (int(index) < objects)
            capture->selected = HPALETTE(table->objectHandle[index]);
    } else if (record->rdFunction == META_REALIZEPALETTE && capture->selected && !capture->captured) {
        std::vector<uint8_t> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = 256;
        GetPaletteEntries(capture->selected, 0, 256, logical->palPalEntry);
        capture->captured = CreatePalette(logical);
    }
    // A nonzero answer keeps the enumeration going.
    return 1;
}

} // namespace

uint16_t rasteriseMetaFile(HMETAFILE metafile, int width, int height, RECT target, HGLOBAL* result) {
    if (!result)
        return kImportBadCall;
    *result = HGLOBAL();
    if (width <= 0)
        width = 100;
    if (height <= 0)
        height = 100;
    if (target.right <= target.left || target.bottom <= target.top)
        target = RECT{0, 0, width, height};
    HDC screen = GetDC(HWND());
    const bool paletteDisplay = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    HDC memory = CreateCompatibleDC(screen);
    const int saved = SaveDC(memory);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    if (!bitmap) {
        RestoreDC(memory, saved);
        DeleteDC(memory);
        ReleaseDC(HWND(), screen);
        return kImportNoMemory;
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // The white fill runs in pixel units; under the mapping set next, width and height would count
    // as logical units.
    SetMapMode(memory, MM_TEXT);
    PatBlt(memory, 0, 0, width, height, WHITENESS);
    SetMapMode(memory, MM_ANISOTROPIC);
    // With a target 2000 units wide and a bitmap 100 pixels wide, 20 units make a pixel and left +
    // 1000 lands at pixel 50.
    SetWindowExtEx(memory, target.right - target.left, target.bottom - target.top, nullptr);
    SetWindowOrgEx(memory, target.left, target.top, nullptr);
    SetViewportExtEx(memory, width, height, nullptr);
    PlayMetaFile(memory, metafile);
    KPaletteCapture capture;
    if (paletteDisplay)
        EnumMetaFile(memory, metafile, CapturePalette, reinterpret_cast<LPARAM>(&capture));
    // The bitmap leaves the DC first, since GDI does not let a bitmap be in two DCs at once.
    SelectObject(memory, previous);
    const uint16_t status = bitmapToPackedDib(bitmap, capture.captured, result);
    RestoreDC(memory, saved);
    DeleteDC(memory);
    ReleaseDC(HWND(), screen);
    DeleteObject(bitmap);
    if (capture.captured)
        DeleteObject(capture.captured);
    return status;
}
