/*
 * Builds a bitmap header with its colour table, makes a DIB section from it and hands the section
 * to the base class, which selects it into a memory DC and owns it. The pixel pointer is read back
 * from the section and stays null when the section could not be made.
 */
#include "render/QRVOffscreenDIB.h"

#include "render/QRVGraphicsContext.h"
#include "render/QRVPalette.h"
#include "render/QRVRenderServices.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<uint8_t> SectionHeader(int32_t width, int32_t height, int32_t depth, bool topDown,
                                   const QRVPalette* palette) {
    // 8 bits give 256 table entries, 4 bits 16, and 24 bits none.
    const int32_t colours = depth >= 1 && depth <= 8 ? 1 << depth : 0;
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * size_t(colours), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // In a DIB header a negative height means that the first row in memory is the top one.
    header->biHeight = topDown ? -height : height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(depth);
    header->biCompression = BI_RGB;
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    if (depth == 8) {
        if (!palette)
            palette = QRVApplicationPalette();
        // Colours past the palette's count, or the entire table without a palette, stay black from
        // the zero fill.
        if (palette && palette->GetEntries())
            std::memcpy(table, palette->GetEntries(),
                        sizeof(RGBQUAD) * size_t(std::clamp(palette->GetCount(), 0, 256)));
    } else if (depth == 1) {
        table[1] = RGBQUAD{255, 255, 255, 0};
    }
    return info;
}

HBITMAP CreateSection(const std::vector<uint8_t>& info) {
    HDC screen = GetDC(HWND());
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                       DIB_RGB_COLORS, &bits, HANDLE(), 0);
    ReleaseDC(HWND(), screen);
    if (!section)
        QRVReportDrawingError(QRVGraphicsContext::kErrorBitmap);
    return section;
}

} // namespace

QRVOffscreenDIB::QRVOffscreenDIB(int32_t width, int32_t height, int32_t bitsPerPixel, bool topDown,
                                 const QRVPalette* palette)
    : QRVOffscreenDIB(SectionHeader(width, height, bitsPerPixel, topDown, palette)) {}

// The base is initialised before the members, so the section is made from the block before it is
// moved into m_Info.
QRVOffscreenDIB::QRVOffscreenDIB(std::vector<uint8_t> info)
    : QRVOffscreenBitmap(CreateSection(info), HDC()), m_Info(std::move(info)) {
    DIBSECTION section{};
    if (GetBitmap() && GetObjectA(GetBitmap(), sizeof section, &section) == static_cast<int>(sizeof section))
        m_Bits = static_cast<uint8_t*>(section.dsBm.bmBits);
}

int32_t QRVOffscreenDIB::SectionDepthOf(HDC dc) {
    HGDIOBJ bitmap = dc ? GetCurrentObject(dc, OBJ_BITMAP) : HGDIOBJ();
    DIBSECTION section{};
    // GetObject fills a whole DIBSECTION only for a DIB section; a device-dependent bitmap gives
    // the shorter BITMAP size.
    if (!bitmap || GetObjectA(bitmap, sizeof section, &section) != static_cast<int>(sizeof section))
        return 0;
    return section.dsBmih.biBitCount;
}
