/*
 * Puts text on a DC's surface as regions filled with a solid colour. ExtTextOutA lays the text
 * out, turns the reference point into a baseline start and paints the backgrounds. It then gathers
 * the glyph pictures into a bit mask, reads that back as a region, adds underline and strike-out
 * and fills the result once with the text colour. Positions are in device pixels throughout, and a
 * KTextFrame carries the rotation. Justification error and current position are written back to
 * the DC at the end.
 */
#include "platform/gdi/Raster.h"
#include "platform/gdi/ShapeRegions.h"
#include "platform/gdi/TextInternal.h"
#include "platform/metafile/MetaRecorder.h"

#include <algorithm>
#include <cmath>

namespace {

// Positions along a line of text: `along` the baseline from its start, `down` across it (downwards on
// the screen when the text is upright), in device pixels.
struct KTextFrame {
    KPointF origin;
    double cs = 1, sn = 0;
    bool rotated = false;
    // Device y grows downwards, so moving along a rising baseline subtracts from y. At 90 degrees
    // (cs 0, sn 1) At(10, 0) lies 10 pixels above the origin and At(0, 5) lies 5 to its right.
    KPointF At(double along, double down) const {
        return KPointF{origin.x + along * cs + down * sn, origin.y - along * sn + down * cs};
    }
};

// A band across the text from `along0` to `along1`, `down0` to `down1`: upright it is a box, rotated a
// quadrilateral, worked out only within what the limit shows.
KRegion BandRegion(const KTextFrame& frame, double along0, double along1, double down0, double down1,
                   KShapeLimit& limit) {
    if (!frame.rotated) {
        // Upright text has a whole-numbered origin, so the casts lose nothing and the box needs no
        // polygon.
        const auto x = static_cast<int32_t>(frame.origin.x), y = static_cast<int32_t>(frame.origin.y);
        return KRegion(RECT{x + static_cast<int32_t>(along0), y + static_cast<int32_t>(down0),
                            x + static_cast<int32_t>(along1), y + static_cast<int32_t>(down1)});
    }
    // The corners go round the band in order, which keeps the outline from crossing itself; the 4
    // is the point count of the single polygon.
    return PolygonRegion(
        {frame.At(along0, down0), frame.At(along1, down0), frame.At(along1, down1), frame.At(along0, down1)},
        {4}, ALTERNATE, limit);
}

struct KPlacedGlyph {
    // Points at the glyph the font instance handed out, so the layout's font has to outlive the
    // list and its glyphs must not move while further ones are fetched.
    const KGlyph* glyph;
    int32_t x, y; // device position of the picture's top-left pixel
};

std::vector<KPlacedGlyph> PlaceGlyphs(const char* text, int count, const KTextLayout& layout,
                                      const KTextFrame& frame, RECT& bounds) {
    std::vector<KPlacedGlyph> placed;
    placed.reserve(static_cast<size_t>(count));
    // Starts inside out so that the first glyph sets all four sides. If no glyph has a picture it
    // stays that way and later intersects to nothing.
    bounds = RECT{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < count; ++i) {
        const KGlyph& glyph = layout.font->Glyph(static_cast<unsigned char>(text[i]));
        // A blank has no picture to place, but its advance is already in the edges.
        if (glyph.width <= 0 || glyph.height <= 0)
            continue;
        // The pen stands at the right edge of the character before. Rounding happens per glyph
        // from the exact position, so errors do not add up along rotated text.
        const KPointF pen = frame.At(i == 0 ? 0 : layout.edges[static_cast<size_t>(i - 1)], 0);
        const auto px = static_cast<int32_t>(std::lround(pen.x)),
                   py = static_cast<int32_t>(std::lround(pen.y));
        // glyph.top counts upwards from the baseline: with the baseline at 20, a top of 9 and a
        // height of 11, the picture covers rows 11 to 21.
        const KPlacedGlyph g{&glyph, px + glyph.left, py - glyph.top};
        placed.push_back(g);
        bounds.left = std::min(bounds.left, g.x);
        bounds.top = std::min(bounds.top, g.y);
        bounds.right = std::max(bounds.right, g.x + glyph.width);
        bounds.bottom = std::max(bounds.bottom, g.y + glyph.height);
    }
    return placed;
}

// Bits of a byte in reverse order: glyph rows keep their first pixel in the high bit, the mask in the low.
struct KReversedBits {
    uint8_t table[256];
    constexpr KReversedBits() : table() {
        for (int b = 0; b < 256; ++b) {
            int r = 0;
            // Bit i moves to bit 7 - i, so 0xC0, the two leftmost pixels of a glyph byte, becomes
            // 0x03, the two lowest bits of the mask.
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i))
                    r |= 0x80 >> i;
            table[b] = static_cast<uint8_t>(r);
        }
    }
};
constexpr KReversedBits kReversed;

// A 1-bit mask over an area, a row of 64-bit words per pixel row, pixel x at bit x % 64 of word x / 64.
class KInkMask {
public:
    KInkMask(int32_t width, int32_t height)
        : width_(width), height_(height), words_((width + 63) / 64),
          bits_(static_cast<size_t>(words_) * height) {}

    // ORs eight pixels (first pixel in the low bit) in at column x of row y; columns outside are dropped.
    void Or(int32_t y, int32_t x, uint32_t eight) {
        // At x = -3 the first three pixels lie left of the mask; shifting them out lets the rest
        // start at column 0. Rows are not checked here, so y must already be within the mask.
        if (x < 0) {
            if (x <= -8)
                return;
            eight >>= -x;
            x = 0;
        }
        if (x >= width_ || eight == 0)
            return;
        uint64_t* row = &bits_[static_cast<size_t>(y) * words_];
        const int32_t word = x >> 6, shift = x & 63;
        row[word] |= static_cast<uint64_t>(eight) << shift;
        // Past bit 56 the eight pixels straddle two words: at x = 60 four go into this word and
        // four into the next. The test also keeps the shift below 64, which a shift of 0 would
        // reach. Pixels beyond the width may land in the last word; Spans leaves them out.
        if (shift > 56 && word + 1 < words_)
            row[word + 1] |= static_cast<uint64_t>(eight) >> (64 - shift);
    }

    // The runs of set pixels of row y, offset by left.
    void Spans(int32_t y, int32_t left, std::vector<KSpan>& out) const {
        const uint64_t* row = &bits_[static_cast<size_t>(y) * words_];
        int32_t x = 0;
        while (x < width_) {
            // Spans are half-open. With bits 3, 4, 5 and 9 set and left at 100, the row gives 103
            // to 106 and 109 to 110.
            const int32_t start = NextSet(row, x);
            if (start >= width_)
                return;
            // The run may go on into the unused bits of the last word, so its end is cut to the
            // width.
            const int32_t end = std::min(NextClear(row, start), width_);
            out.push_back(KSpan{start + left, end + left});
            x = end;
        }
    }
    int32_t Height() const { return height_; }

private:
    int32_t NextSet(const uint64_t* row, int32_t x) const {
        for (int32_t word = x >> 6; word < words_; ++word) {
            // In the first word the bits before x are masked off, or the search would find a run
            // already passed; later words are taken whole.
            const uint64_t bits = row[word] & (word == (x >> 6) ? ~0ull << (x & 63) : ~0ull);
            if (bits)
                return word * 64 + __builtin_ctzll(bits);
        }
        return width_;
    }
    int32_t NextClear(const uint64_t* row, int32_t x) const {
        for (int32_t word = x >> 6; word < words_; ++word) {
            const uint64_t bits = ~row[word] & (word == (x >> 6) ? ~0ull << (x & 63) : ~0ull);
            if (bits)
                return word * 64 + __builtin_ctzll(bits);
        }
        // With no clear bit left the end is that of the last word, which the caller cuts back.
        return words_ * 64;
    }

    int32_t width_, height_, words_;
    std::vector<uint64_t> bits_;
};

// The pixels the glyphs cover within `area`, gathered into a mask a row at a time and read back as spans.
KRegion GlyphRegion(const std::vector<KPlacedGlyph>& placed, const RECT& area) {
    // An empty visible box may come inverted across the whole plane: compare before subtracting.
    if (area.right <= area.left || area.bottom <= area.top || placed.empty())
        return KRegion();
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    KInkMask mask(w, h);
    for (const KPlacedGlyph& g : placed) {
        // Rows are clipped here because KInkMask::Or checks columns only. A glyph wholly above or
        // below the area ends up with y0 at or past y1 and draws nothing.
        const int32_t y0 = std::max(g.y, area.top), y1 = std::min(g.y + g.glyph->height, area.bottom);
        if (g.x >= area.right || g.x + g.glyph->width <= area.left)
            continue;
        for (int32_t y = y0; y < y1; ++y) {
            // Counting from g.y skips the picture rows that were cut off at the top.
            const uint8_t* bits = g.glyph->bits.data() + static_cast<size_t>(y - g.y) * g.glyph->pitch;
            // Whole bytes are taken, so the bits that pad a row beyond the glyph's width must be
            // zero or they would show as ink. A glyph at 98 in an area from 100 starts at column
            // -2, and its first two pixels are dropped.
            for (int32_t k = 0; k < g.glyph->pitch; ++k)
                mask.Or(y - area.top, g.x - area.left + 8 * k, kReversed.table[bits[k]]);
        }
    }
    // There is one list for each row, empty ones included, since a row's place in the vector gives
    // its height below area.top.
    std::vector<std::vector<KSpan>> rows(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        mask.Spans(y, area.left, rows[static_cast<size_t>(y)]);
    return KRegion::FromRows(area.top, rows);
}

void PaintArea(KDC& dc, KTarget& target, const KRegion& area, COLORREF color) {
    if (area.IsEmpty())
        return;
    KPatternRows pattern;
    RealizeSolid(dc.state, target, color, pattern);
    RasterArea(target, area, 0xF0, &pattern, nullptr); // PATCOPY: text ignores the DC's mix mode
}

// Where the text's baseline starts for the reference point and the DC's alignment.
KTextFrame FrameFor(const KDcState& s, POINT reference, const KTextLayout& layout) {
    KTextFrame frame;
    const double angle = layout.font->EscapementRadians();
    frame.rotated = angle != 0;
    // Exact 1 and 0 keep the coordinates of upright text whole, as BandRegion expects.
    frame.cs = frame.rotated ? std::cos(angle) : 1;
    frame.sn = frame.rotated ? std::sin(angle) : 0;
    frame.origin = KPointF{double(reference.x), double(reference.y)};
    const TEXTMETRICA& tm = layout.font->Metrics();
    int32_t along = 0, down = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask for the horizontal choice,
    // as TA_BASELINE does for the vertical one. Left and baseline alignment match no case and keep
    // an offset of 0.
    switch (s.textAlign & TA_CENTER) {
    case TA_RIGHT:
        along = -layout.width;
        break;
    case TA_CENTER:
        along = -layout.width / 2;
        break;
    }
    switch (s.textAlign & TA_BASELINE) {
    case TA_TOP:
        down = tm.tmAscent;
        break;
    case TA_BOTTOM:
        down = -tm.tmDescent;
        break;
    }
    // The offsets follow the text's own axes, so the frame's origin and angle must be set before
    // this. For upright text 40 wide with an ascent of 12, aligned top right at (100, 50), the
    // baseline starts at (60, 62).
    frame.origin = frame.At(along, down);
    return frame;
}

void MoveCurrentPosition(KDcState& s, POINT reference, const KTextLayout& layout) {
    const UINT horizontal = s.textAlign & TA_CENTER;
    // Centred text has no side from which a following text could go on, so the position stays.
    if (horizontal == TA_CENTER)
        return;
    const double angle = layout.font->EscapementRadians();
    // Left-aligned text 40 wide at 100 moves the position to 140, right-aligned text to 60. The
    // move starts from the reference point and not from the baseline, so the vertical alignment
    // still holds for the next text.
    const double along = horizontal == TA_RIGHT ? -layout.width : layout.width;
    const POINT end{reference.x + static_cast<LONG>(std::lround(along * std::cos(angle))),
                    reference.y - static_cast<LONG>(std::lround(along * std::sin(angle)))};
    // The position is kept in logical units, as x and y would be given.
    s.position = DeviceToLogical(s, end);
}

void DrawLines(const KTextLayout& layout, const KTextFrame& frame, KShapeLimit& limit, KRegion& ink) {
    const KFontLines& lines = layout.font->Lines();
    // The lines run over the whole layout width, blanks included. They join the glyphs' region, so
    // pixels they share with glyphs are filled once.
    if (layout.font->Underlined())
        ink = KRegion::Combine(ink,
                               BandRegion(frame, 0, layout.width, lines.underlineOffset,
                                          lines.underlineOffset + lines.underlineThickness, limit),
                               KRegionOp::Or);
    // strikeOffset counts upwards from the baseline and so is negated: an offset of 5 with a
    // thickness of 1 covers the row from -5 to -4.
    if (layout.font->StruckOut())
        ink = KRegion::Combine(ink,
                               BandRegion(frame, 0, layout.width, -lines.strikeOffset,
                                          -lines.strikeOffset + lines.strikeThickness, limit),
                               KRegionOp::Or);
}

} // namespace

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx) {
    KDC* dc = FindDC(hdc);
    // The layout takes the count as an int, so anything above the int range is refused before the
    // cast.
    if (!dc || (count > 0 && !text) || count > 0x7FFFFFFF)
        return FALSE;
    KDcState& s = dc->state;
    KTextLayout layout;
    if (!LayoutText(s, text, static_cast<int>(count), dx, layout))
        return FALSE;
    const bool updateCp = (s.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the text starts at the DC's current position and x and y are ignored.
    const POINT reference = LogicalToDevice(s, updateCp ? s.position : POINT{x, y});
    KTarget target;
    // Without a surface to draw on the painting is skipped, but the DC state below still moves on
    // and the call succeeds.
    if (AcquireTarget(*dc, target)) {
        const bool clipped = rect && (options & ETO_CLIPPED);
        const RECT clipRect = rect ? LogicalRectToDevice(s, *rect) : RECT{};
        // The order is rectangle, text background, then ink, each over the last. The rectangle is
        // filled even when there is no text.
        if (rect && (options & ETO_OPAQUE))
            PaintArea(*dc, target, KRegion(clipRect), s.bkColor);
        const KTextFrame frame = FrameFor(s, reference, layout);
        KShapeLimit limit = DrawingLimit(target.visible.Box());
        if (count > 0 && s.bkMode == OPAQUE) {
            const TEXTMETRICA& tm = layout.font->Metrics();
            KRegion cell = BandRegion(frame, 0, layout.width, -tm.tmAscent, tm.tmDescent, limit);
            if (clipped)
                cell.IntersectRect(clipRect);
            PaintArea(*dc, target, cell, s.bkColor);
        }
        RECT bounds;
        const std::vector<KPlacedGlyph> placed =
            PlaceGlyphs(text, static_cast<int>(count), layout, frame, bounds);
        const RECT shown = target.visible.Box();
        RECT area;
        // The mask is sized by this area, so cutting it to what can be seen keeps long or distant
        // text from needing a huge one.
        IntersectRect(&area, &bounds, &shown);
        if (clipped)
            IntersectRect(&area, &area, &clipRect);
        KRegion ink = GlyphRegion(placed, area);
        if (count > 0)
            DrawLines(layout, frame, limit, ink);
        // The glyphs already keep to the clip rectangle through the area, but the lines were added
        // after that and need it too.
        if (clipped)
            ink.IntersectRect(clipRect);
        PaintArea(*dc, target, ink, s.textColor);
    }
    // The next run on the same line takes over the remainder, so a justified line put out in
    // pieces is as wide as in one call.
    if (!dx)
        s.breakError = layout.breakError;
    if (updateCp)
        MoveCurrentPosition(s, reference, layout);
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::TextOutA(hdc, x, y, text, count);
    // A negative count would turn into a huge one in the cast to UINT.
    if (count < 0)
        return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}
