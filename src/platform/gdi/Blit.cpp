/*
 * Carries out blits in device space, and the public calls all end in one routine: BitBlt and
 * PatBlt reduce to StretchBlt, which maps logical corners to device points and hands them to
 * BlitToTarget. There the brush becomes encoded pattern rows if the rop reads a pattern, a source
 * sharing the target's pixels is copied, and a shrink may combine source pixels before RasterArea
 * merges the rows. The copy and the shrink each swap the source bitmap and restate the source
 * rectangle in its pixels, so the source map has to be built after both. A rop that reads no
 * source skips all of that.
 */
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstring>

namespace {

// The colour is resolved first because a COLORREF may name a palette entry; only the resulting RGB
// can be encoded in the target's pixel format.
uint32_t EncodeFor(const KDcState& s, const KTarget& target, COLORREF color) {
    return EncodeColor(*target.bmp, ResolveColor(s, target, color));
}

// A private copy of the source rectangle, for blits whose source and destination share pixels.
KBitmap CopyOfArea(const KBitmap& src, const RECT& area, POINT& shift) {
    KBitmap copy;
    copy.width = area.right - area.left;
    copy.height = area.bottom - area.top;
    copy.format = src.format;
    // The colour table and flags travel with the pixels, because a raw value decodes to the same
    // colour only with them.
    copy.colors = src.colors;
    copy.systemPalette = src.systemPalette;
    copy.monoUsesDcColors = src.monoUsesDcColors;
    copy.topDown = true;
    AllocatePixels(copy);
    const int bpp = src.bpp();
    for (int32_t y = 0; y < copy.height; ++y) {
        // Pixels of whole bytes move a row at a time: at 24 bits, left 10 starts at byte 30.
        // Smaller pixels share bytes and the left edge may fall inside one, so they go one by one.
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

// Coordinates are held within 2^30 each way; a point past that is taken at the limit, which lies outside
// every bitmap, so that end points and extents never wrap.
constexpr int64_t kCoordinateLimit = (int64_t{1} << 30) - 1;

// Takes 64-bit sums such as x + width, which could wrap in 32 bits before the clamp. Two limited
// values differ by at most 2^31 - 2, which still fits a LONG.
POINT LimitedPoint(int64_t x, int64_t y) {
    return POINT{static_cast<LONG>(std::clamp(x, -kCoordinateLimit, kCoordinateLimit)),
                 static_cast<LONG>(std::clamp(y, -kCoordinateLimit, kCoordinateLimit))};
}

// A negative extent runs left or up from the origin: x 10 with w -4 gives left 6 and right 10.
RECT Normalised(int32_t x, int32_t y, int32_t w, int32_t h) {
    return RECT{w < 0 ? x + w : x, h < 0 ? y + h : y, w < 0 ? x : x + w, h < 0 ? y : y + h};
}

enum class KShrink { And, Or, Average };

// One axis of a shrink: group j of the out pixels stands for the source pixels [Start(j), Start(j + 1)), of
// which a nearest-neighbour shrink keeps the first. Only the groups that touch the bitmap are kept.
struct KShrinkAxis {
    int64_t start = 0, length = 1, out = 1;
    int32_t first = 0, count = 0; // the kept groups
    // With start 0, length 10 and out 4 the groups start at 0, 2, 5 and 7 and the last ends at 10.
    // As length exceeds out on a shrunk axis, no group is empty.
    int64_t Start(int64_t j) const { return start + j * length / out; }
    void Keep(int32_t limit) {
        // Group starts only rise with j, so both ends of the kept run are found by halving.
        auto firstWhere = [&](auto holds) {
            // Needs a test that turns from false to true once as j rises; answers out if it holds
            // for no group.
            int64_t lo = 0, hi = out;
            while (lo < hi) {
                const int64_t mid = lo + (hi - lo) / 2;
                if (holds(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        // The run begins at the first group ending past pixel 0 and stops before the first one
        // starting at or past limit. With start -5, length 10, out 4 and limit 100 the starts are
        // -5, -3, 0 and 2, so from is 2, to is 4 and two groups stay.
        const int64_t from = firstWhere([&](int64_t j) { return Start(j + 1) > 0; });
        const int64_t to = firstWhere([&](int64_t j) { return Start(j) >= limit; });
        first = static_cast<int32_t>(from);
        count = static_cast<int32_t>(std::max<int64_t>(to - from, 0));
    }
};

// The pixels a shrink keeps, each combining its group as the stretch mode says: a 1-bit source stays 1-bit
// (so that its colours still come from the DCs), any other becomes 24-bit colour.
KBitmap ShrinkSource(const KBitmap& src, const KShrinkAxis& ax, const KShrinkAxis& ay, KShrink how) {
    KBitmap out;
    const bool mono = src.format == KPixelFormat::Mono1;
    out.format = mono ? KPixelFormat::Mono1 : KPixelFormat::Bgr24;
    if (mono) {
        out.colors = src.colors;
        out.monoUsesDcColors = src.monoUsesDcColors;
    }
    out.width = std::max(ax.count, 1);
    out.height = std::max(ay.count, 1);
    if (!AllocatePixels(out))
        return out;
    for (int32_t r = 0; r < ay.count; ++r) {
        const int64_t j = ay.first + r;
        // The outermost kept groups may hang over the bitmap's edge, so only their pixels inside
        // it are read and counted.
        const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(ay.Start(j), 0));
        const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(ay.Start(j + 1), src.height));
        for (int32_t c = 0; c < ax.count; ++c) {
            const int64_t i = ax.first + c;
            const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(ax.Start(i), 0));
            const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(ax.Start(i + 1), src.width));
            // The starting values are neutral: all bits set for And, none for Or.
            uint32_t all = mono ? 1u : 0xFFFFFFu, any = 0;
            uint64_t sum[3] = {}, n = 0;
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    const uint32_t raw = ReadPixel(src, x, y);
                    const uint32_t v = mono ? raw : DecodePixel(src, raw);
                    all &= v, any |= v, ++n;
                    for (int k = 0; k < 3; ++k)
                        sum[k] += (v >> (8 * k)) & 0xFF;
                }
            uint32_t value = how == KShrink::And ? all : any;
            // The mean is rounded per channel: values 10 and 13 give (23 + 1) / 2 = 12.
            if (how == KShrink::Average && n > 0) {
                value = 0;
                for (int k = 0; k < 3; ++k)
                    value |= uint32_t((sum[k] + n / 2) / n) << (8 * k);
                // A 1-bit group takes the majority, and a tie goes to 1: two set pixels of four
                // give 4 >= 4.
                if (mono)
                    value = 2 * sum[0] >= n ? 1 : 0;
            }
            WritePixel(out, c, r, value);
        }
    }
    return out;
}

// Under every stretch mode but COLORONCOLOR, a shrink combines the pixels it drops. The source becomes the
// kept groups, and the source rectangle is given in their pixels.
bool ShrinkWithMode(const KDcState& s, const KBitmap*& src, KBitmap& shrunk, int32_t dw, int32_t dh,
                    int32_t& sx, int32_t& sy, int32_t& sw, int32_t& sh) {
    // Sizes are compared in 64 bits, as the magnitude of the lowest int32 does not fit in 32.
    const bool shrinkX = std::abs(int64_t(dw)) < std::abs(int64_t(sw));
    const bool shrinkY = std::abs(int64_t(dh)) < std::abs(int64_t(sh));
    if (s.stretchMode == COLORONCOLOR || (!shrinkX && !shrinkY))
        return false;
    const KShrink how = s.stretchMode == WHITEONBLACK ? KShrink::Or
                        : s.stretchMode == HALFTONE   ? KShrink::Average
                                                      : KShrink::And;
    auto axis = [](bool shrink, int32_t at, int32_t extent, int32_t dstExtent, int32_t limit) {
        KShrinkAxis a;
        // A mirrored source starts at its low end: at 10 with extent -10 covers pixels 0 to 9.
        a.start = extent < 0 ? int64_t(at) + extent : at;
        a.length = shrink ? std::abs(int64_t(extent)) : 1;
        a.out = shrink ? std::abs(int64_t(dstExtent)) : 1;
        if (shrink) {
            a.Keep(limit);
        } else {
            a.start = 0, a.first = 0, a.count = limit; // the whole axis, unchanged
            a.length = a.out = 1;
        }
        return a;
    };
    const KShrinkAxis ax = axis(shrinkX, sx, sw, dw, src->width), ay = axis(shrinkY, sy, sh, dh, src->height);
    // No group touches the bitmap, so the caller goes on with its source and rectangle unchanged.
    if (ax.count == 0 || ay.count == 0)
        return false;
    // src is redirected into the caller's shrunk bitmap, which must therefore outlive every use of
    // src.
    shrunk = ShrinkSource(*src, ax, ay, how);
    src = &shrunk;
    // In the kept groups, group j is pixel j - first; a mirrored source is measured from its far end.
    auto place = [](bool shrink, const KShrinkAxis& a, int32_t& at, int32_t& extent) {
        if (!shrink)
            return;
        const int64_t n = a.out;
        // If groups 2 and 3 of 4 are kept, a plain source gets at -2 and extent 4, putting group 2
        // on pixel 0. A mirrored one gets at 2 and extent -4, which spans the same pixels
        // backwards.
        at = static_cast<int32_t>(extent < 0 ? n - a.first : -a.first);
        extent = static_cast<int32_t>(extent < 0 ? -n : n);
    };
    place(shrinkX, ax, sx, sw);
    place(shrinkY, ay, sy, sh);
    return true;
}

KDC* DcOrNull(HDC hdc) {
    return hdc ? FindDC(hdc) : nullptr;
}

} // namespace

void RealizeSolid(const KDcState& s, const KTarget& target, COLORREF color, KPatternRows& out) {
    out.SetSolid(*target.bmp, EncodeFor(s, target, color));
}

// Tiles are filled with values already encoded for the target. A style not handled here answers
// false and leaves out untouched, so the caller must choose what to paint.
bool RealizeBrush(const KDcState& s, const KTarget& target, const KBrushObject& brush, KPatternRows& out) {
    const KBitmap& dst = *target.bmp;
    switch (brush.style) {
    case BS_SOLID:
        RealizeSolid(s, target, brush.color, out);
        return true;
    case BS_HATCHED: {
        const uint32_t ink = EncodeFor(s, target, brush.color), paper = EncodeFor(s, target, s.bkColor);
        std::vector<uint32_t> tile(64);
        // The highest bit of a hatch row is its leftmost pixel: a row of 0x81 would ink pixels 0
        // and 7.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile[y * 8 + x] = (kHatchRows[brush.hatch][y] & (0x80 >> x)) ? ink : paper;
        out.SetTile(dst, std::move(tile), 8, 8, s.brushOrg);
        return true;
    }
    case BS_PATTERN: {
        const KBitmap& p = *brush.pattern;
        std::vector<uint32_t> tile(static_cast<size_t>(p.width) * p.height);
        KColorEncoder encode(dst);
        const bool dcColors = p.format == KPixelFormat::Mono1 && p.monoUsesDcColors;
        // A 1-bit pattern without colours of its own shows 0 bits in the text colour and 1 bits in
        // the background colour. One with its own colours is decoded like any other bitmap.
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

// Works in device coordinates, where the signs of the extents carry mirroring. The one failure is
// a zero source extent under a rop that reads the source; a blit that falls wholly outside the
// target still succeeds.
bool BlitToTarget(const KDcState& dstState, KTarget& target, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                  const KBitmap* src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, bool fromDc, KRgb srcBk,
                  DWORD rop) {
    // The ternary code sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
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
    // Tested against the bounding box before any copy or shrink, so a hidden blit costs neither.
    const RECT visible = target.visible.Box();
    RECT shown;
    if (!IntersectRect(&shown, &dstRect, &visible))
        return true;
    // Overlapping pixels of one bitmap are read from a copy so that no row reads what this blit wrote.
    KBitmap copy;
    // Pixel storage is compared, not KBitmap objects, because each window target holds its own
    // view of a surface.
    if (src->bits == target.bmp->bits) {
        const RECT wanted = Normalised(sx, sy, sw, sh), whole = src->Bounds();
        RECT area;
        if (!IntersectRect(&area, &wanted, &whole))
            return true;
        POINT shift;
        copy = CopyOfArea(*src, area, shift);
        // With an area starting at 10, sx 12 becomes 2. A start left of the bitmap, such as -3,
        // stays -3, so the part outside still falls outside the copy.
        sx -= shift.x;
        sy -= shift.y;
        src = &copy;
    }
    KBitmap shrunk;
    ShrinkWithMode(dstState, src, shrunk, dw, dh, sx, sy, sw, sh);
    // Both colours come from the destination DC, while the caller resolved srcBk from the source
    // DC.
    const KRgb text = ResolveColor(dstState, target, dstState.textColor);
    const KRgb bk = ResolveColor(dstState, target, dstState.bkColor);
    KRowSource rows(*src, *target.bmp, fromDc, text, bk, srcBk);
    KSourceMap map;
    // The map holds only a pointer, so rows has to live until RasterArea returns.
    map.rows = &rows;
    // The signed dw and dh are passed beside dstRect because normalising it lost the direction.
    BuildSourceMap(map, dstRect, shown, dw, dh, sx, sy, sw, sh, *src);
    RasterArea(target, KRegion(dstRect), rop3, patternRows, &map);
    return true;
}

// Corners are mapped rather than sizes, so a flipped axis shows up as a negative extent: in
// MM_LOMETRIC with zero origins, y 0 and height 254 give a device height of -96.
BOOL StretchBlt(HDC hdcDst, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    KDC* dst = FindDC(hdcDst);
    if (!dst)
        return FALSE;
    const uint8_t rop3 = static_cast<uint8_t>(rop >> 16);
    KTarget target;
    if (!AcquireTarget(*dst, target))
        return FALSE;
    const POINT d0 = LogicalToDevice(dst->state, LimitedPoint(x, y));
    const POINT d1 = LogicalToDevice(dst->state, LimitedPoint(int64_t{x} + width, int64_t{y} + height));
    // Leaves before hdcSrc is looked up, so a null source handle is no error here; PatBlt relies
    // on that.
    if (!RopUsesSource(rop3))
        return BlitToTarget(dst->state, target, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, nullptr, 0, 0, 0, 0,
                            false, 0, rop);
    KDC* src = DcOrNull(hdcSrc);
    KTarget source;
    if (!src || !AcquireSource(*src, source))
        return FALSE;
    const POINT s0 = LogicalToDevice(src->state, LimitedPoint(xSrc, ySrc));
    const POINT s1 =
        LogicalToDevice(src->state, LimitedPoint(int64_t{xSrc} + srcWidth, int64_t{ySrc} + srcHeight));
    const KRgb srcBk = ResolveColor(src->state, source, src->state.bkColor);
    // The source is read straight from its bitmap, so its origin is moved by source.offset. The
    // destination stays in DC coordinates, which target.visible also uses.
    return BlitToTarget(dst->state, target, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, source.bmp,
                        s0.x + source.offset.x, s0.y + source.offset.y, s1.x - s0.x, s1.y - s0.y, true, srcBk,
                        rop);
}

// Both sides get the same logical size, so two DCs with different mappings still stretch.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    // A rop that reads a source is refused, as there is no source DC to pass on.
    if (RopUsesSource(static_cast<uint8_t>(rop >> 16)))
        return FALSE;
    return StretchBlt(hdc, x, y, width, height, HDC(), 0, 0, 0, 0, rop);
}
