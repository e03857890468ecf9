#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstring>

namespace {

// 8x8 hatch bitmaps, one byte a row, most significant bit leftmost.
constexpr uint8_t kHatches[6][8] = {{0xFF, 0, 0, 0, 0, 0, 0, 0},                       // HS_HORIZONTAL
                                    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // HS_VERTICAL
                                    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
                                    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
                                    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // HS_CROSS
                                    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}}; // HS_DIAGCROSS

uint32_t EncodeFor(const KDcState& s, const KTarget& target, COLORREF color) {
    return EncodeColor(*target.bmp, ResolveColor(s, target, color));
}

// A private copy of the source rectangle, for blits whose source and destination share pixels.
KBitmap CopyOfArea(const KBitmap& src, const RECT& area, POINT& shift) {
    KBitmap copy;
    copy.width = area.right - area.left;
    copy.height = area.bottom - area.top;
    copy.format = src.format;
    copy.colors = src.colors;
    copy.systemPalette = src.systemPalette;
    copy.monoUsesDcColors = src.monoUsesDcColors;
    copy.topDown = true;
    AllocatePixels(copy);
    const int bpp = src.bpp();
    for (int32_t y = 0; y < copy.height; ++y) {
        if (bpp >= 8) {
            std::memcpy(copy.Row(y), src.Row(area.top + y) + static_cast<size_t>(area.left) * (bpp / 8),
                        static_cast<size_t>(copy.width) * (bpp / 8));
        } else {
            for (int32_t x = 0; x < copy.width; ++x)
                WritePixel(copy, x, y, ReadPixel(src, area.left + x, area.top + y));
        }
    }
    shift = POINT{area.left, area.top};
    return copy;
}

RECT Normalised(int32_t x, int32_t y, int32_t w, int32_t h) {
    return RECT{w < 0 ? x + w : x, h < 0 ? y + h : y, w < 0 ? x : x + w, h < 0 ? y : y + h};
}

KDC* DcOrNull(HDC hdc) {
    return hdc ? FindDC(hdc) : nullptr;
}

} // namespace

void RealizeSolid(const KDcState& s, const KTarget& target, COLORREF color, KPatternRows& out) {
    out.SetSolid(*target.bmp, EncodeFor(s, target, color));
}

bool RealizeBrush(const KDcState& s, const KTarget& target, const KBrushObject& brush, KPatternRows& out) {
    const KBitmap& dst = *target.bmp;
    switch (brush.style) {
    case BS_SOLID:
        RealizeSolid(s, target, brush.color, out);
        return true;
    case BS_HATCHED: {
        const uint32_t ink = EncodeFor(s, target, brush.color), paper = EncodeFor(s, target, s.bkColor);
        std::vector<uint32_t> tile(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile[y * 8 + x] = (kHatches[brush.hatch][y] & (0x80 >> x)) ? ink : paper;
        out.SetTile(dst, std::move(tile), 8, 8, s.brushOrg);
        return true;
    }
    case BS_PATTERN: {
        const KBitmap& p = *brush.pattern;
        std::vector<uint32_t> tile(static_cast<size_t>(p.width) * p.height);
        KColorEncoder encode(dst);
        const bool dcColors = p.format == KPixelFormat::Mono1 && p.monoUsesDcColors;
        const uint32_t zero = EncodeFor(s, target, s.textColor), one = EncodeFor(s, target, s.bkColor);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                const uint32_t raw = ReadPixel(p, x, y);
                tile[static_cast<size_t>(y) * p.width + x] =
                    dcColors ? (raw ? one : zero) : encode(DecodePixel(p, raw));
            }
        out.SetTile(dst, std::move(tile), p.width, p.height, s.brushOrg);
        return true;
    }
    default:
        return false;
    }
}

bool BlitToTarget(const KDcState& dstState, KTarget& target, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                  const KBitmap* src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, bool fromDc, KRgb srcBk,
                  DWORD rop) {
    const uint8_t rop3 = static_cast<uint8_t>(rop >> 16);
    if (dw == 0 || dh == 0)
        return TRUE;
    const RECT dstRect = Normalised(dx, dy, dw, dh);
    KPatternRows pattern;
    KPatternRows* patternRows = nullptr;
    if (RopUsesPattern(rop3)) {
        if (!dstState.brush || !RealizeBrush(dstState, target, *dstState.brush, pattern))
            pattern.SetSolid(*target.bmp, 0); // the null brush paints as black, as on Windows
        patternRows = &pattern;
    }
    if (!RopUsesSource(rop3) || !src) {
        RasterArea(target, KRegion(dstRect), rop3, patternRows, nullptr);
        return true;
    }
    if (sw == 0 || sh == 0)
        return false;
    const RECT visible = target.visible.Box();
    const RECT shown{std::max(dstRect.left, visible.left), std::max(dstRect.top, visible.top),
                     std::min(dstRect.right, visible.right), std::min(dstRect.bottom, visible.bottom)};
    if (shown.left >= shown.right || shown.top >= shown.bottom)
        return true;
    // Overlapping pixels of one bitmap are read from a copy so that no row reads what this blit wrote.
    KBitmap copy;
    if (src->bits == target.bmp->bits) {
        RECT area = Normalised(sx, sy, sw, sh);
        area = RECT{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, src->width),
                    std::min(area.bottom, src->height)};
        if (area.left >= area.right || area.top >= area.bottom)
            return true;
        POINT shift;
        copy = CopyOfArea(*src, area, shift);
        sx -= shift.x;
        sy -= shift.y;
        src = &copy;
    }
    const KRgb text = ResolveColor(dstState, target, dstState.textColor);
    const KRgb bk = ResolveColor(dstState, target, dstState.bkColor);
    KRowSource rows(*src, *target.bmp, fromDc, text, bk, srcBk);
    KSourceMap map;
    map.rows = &rows;
    BuildSourceMap(map, dstRect, shown, dw, dh, sx, sy, sw, sh, *src);
    RasterArea(target, KRegion(dstRect), rop3, patternRows, &map);
    return true;
}

BOOL StretchBlt(HDC hdcDst, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    KDC* dst = FindDC(hdcDst);
    if (!dst)
        return FALSE;
    const uint8_t rop3 = static_cast<uint8_t>(rop >> 16);
    KTarget target;
    if (!AcquireTarget(*dst, target))
        return FALSE;
    const POINT d0 = LogicalToDevice(dst->state, POINT{x, y});
    const POINT d1 = LogicalToDevice(dst->state, POINT{x + width, y + height});
    if (!RopUsesSource(rop3))
        return BlitToTarget(dst->state, target, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, nullptr, 0, 0, 0, 0,
                            false, 0, rop);
    KDC* src = DcOrNull(hdcSrc);
    KTarget source;
    if (!src || !AcquireSource(*src, source))
        return FALSE;
    const POINT s0 = LogicalToDevice(src->state, POINT{xSrc, ySrc});
    const POINT s1 = LogicalToDevice(src->state, POINT{xSrc + srcWidth, ySrc + srcHeight});
    const KRgb srcBk = ResolveColor(src->state, source, src->state.bkColor);
    return BlitToTarget(dst->state, target, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, source.bmp,
                        s0.x + source.offset.x, s0.y + source.offset.y, s1.x - s0.x, s1.y - s0.y, true, srcBk,
                        rop);
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    if (RopUsesSource(static_cast<uint8_t>(rop >> 16)))
        return FALSE;
    return StretchBlt(hdc, x, y, width, height, HDC(), 0, 0, 0, 0, rop);
}
