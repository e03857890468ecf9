/*
 * Gives the metafile players DIB copies checked against the bytes available, brushes made from
 * them, and the clip limit a play keeps. A DIB is measured first, then copied to aligned memory
 * and parsed there, and its pixels are copied last, once their size is known to fit. The clip
 * limit is taken from the DC at the start and applied again after clip changes that could reach
 * beyond it.
 */
#include "platform/metafile/MetaShared.h"

#include "platform/gdi/GdiInternal.h"

#include <cstring>

size_t DibInfoBytes(const uint8_t* info, size_t available, UINT usage) {
    if (available < sizeof(BITMAPINFOHEADER) || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > available)
        return 0;
    size_t bytes = h.biSize;
    // Colour masks follow the plain 40-byte header; longer headers hold them inside biSize.
    if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER))
        bytes += 3 * sizeof(DWORD);
    if (h.biBitCount <= 8 && h.biBitCount != 0) {
        const size_t full = size_t(1) << h.biBitCount;
        // Zero or too many used colours mean the full table: a 4-bit RGB DIB with biClrUsed 0 or
        // 20 has 16 entries, so 40 + 64 = 104 bytes. Palette indices take 2 bytes instead of 4.
        const size_t colors = h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
        bytes += colors * (usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD));
    }
    return bytes <= available ? bytes : 0;
}

namespace {

size_t DibPixelBytes(const BITMAPINFOHEADER& h) {
    // Widened before negation, since the lowest 32-bit height has no positive 32-bit counterpart.
    const int64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    return static_cast<size_t>(StrideFor(h.biWidth, h.biBitCount)) * static_cast<size_t>(rows);
}

} // namespace

bool KDibCopy::Assign(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize,
                      UINT usage) {
    const size_t infoBytes = DibInfoBytes(info, infoSize, usage);
    if (infoBytes == 0)
        return false;
    // The header is checked in aligned memory before anything reads it as a structure.
    const size_t words = (infoBytes + 3) / 4;
    storage_.assign(words, 0);
    std::memcpy(storage_.data(), info, infoBytes);
    KPixelFormat format;
    size_t colorCount;
    if (!ParseDibHeader(Info(), format, colorCount))
        return false;
    // Worked out before the resize below, which may move the storage that Info() points into.
    const size_t pixelBytes = DibPixelBytes(Info()->bmiHeader);
    if (pixelBytes == 0 || pixelBytes > bitsSize)
        return false;
    // Rounded up so the pixels start on a 4-byte boundary: 46 bytes of header and table take 12
    // words, and the pixels begin at byte 48.
    infoWords_ = words;
    storage_.resize(words + (pixelBytes + 3) / 4);
    std::memcpy(storage_.data() + words, bits, pixelBytes);
    usage_ = usage;
    return true;
}

bool KDibCopy::AssignPacked(const uint8_t* data, size_t size, UINT usage) {
    const size_t infoBytes = DibInfoBytes(data, size, usage);
    // The pixels begin right after the measured header and table, and what is left of the data
    // bounds them.
    return infoBytes != 0 && Assign(data, infoBytes, data + infoBytes, size - infoBytes, usage);
}

int KDibCopy::Height() const {
    const LONG h = Info()->bmiHeader.biHeight;
    return h < 0 ? -h : h;
}

void KDibCopy::LimitRows(int rows) {
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(storage_.data());
    // Can only shorten the DIB: zero, negative or larger row counts leave it alone.
    if (rows > 0 && rows < Height())
        h->biHeight = h->biHeight < 0 ? -rows : rows;
}

HBRUSH CreateBrushFromDib(HDC hdc, const KDibCopy& dib) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = dib.Width();
    // A negative height makes the section top-down; 24 bits a pixel need no colour table.
    info.bmiHeader.biHeight = -dib.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    HDC scratch = CreateCompatibleDC(hdc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(scratch, &info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
    HBRUSH brush;
    if (bitmap) {
        HGDIOBJ previous = SelectObject(scratch, bitmap);
        HGDIOBJ palette = GetCurrentObject(hdc, OBJ_PAL);
        SelectPalette(scratch, HPALETTE(palette), FALSE);
        StretchDIBits(scratch, 0, 0, dib.Width(), dib.Height(), 0, 0, dib.Width(), dib.Height(), dib.Bits(),
                      dib.Info(), dib.Usage(), SRCCOPY);
        // The bitmap must leave the scratch DC before it is deleted, as GDI does not delete a
        // selected bitmap.
        SelectObject(scratch, previous);
        brush = CreatePatternBrush(bitmap);
        DeleteObject(bitmap);
    }
    DeleteDC(scratch);
    return brush;
}

KMetaRegion::KMetaRegion(HDC hdc) : region_(CreateRectRgn(0, 0, 0, 0)) {
    // GetClipRgn answers 1 when the DC has a clip region. Otherwise the region stays null and
    // Limit does nothing.
    if (GetClipRgn(hdc, region_) != 1) {
        DeleteObject(region_);
        region_ = HRGN();
    }
}

KMetaRegion::~KMetaRegion() {
    if (region_)
        DeleteObject(region_);
}

void KMetaRegion::Limit(HDC hdc) const {
    if (region_)
        ExtSelectClipRgn(hdc, region_, RGN_AND);
}

void KMetaRegion::Adopt(HDC hdc) {
    HRGN present = CreateRectRgn(0, 0, 0, 0);
    // With no clip on the DC the earlier meta-region is kept; otherwise the new one is owned here
    // and the old one freed.
    if (GetClipRgn(hdc, present) == 1) {
        if (region_)
            DeleteObject(region_);
        region_ = present;
        return;
    }
    DeleteObject(present);
}

void SetLogFontFlags(LOGFONTA& lf, const uint8_t* flags) {
    lf.lfItalic = flags[0];
    lf.lfUnderline = flags[1];
    lf.lfStrikeOut = flags[2];
    lf.lfCharSet = flags[3];
    lf.lfOutPrecision = flags[4];
    lf.lfClipPrecision = flags[5];
    lf.lfQuality = flags[6];
    lf.lfPitchAndFamily = flags[7];
}
