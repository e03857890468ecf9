// The row engine under every blit and fill: pixels in a destination's own form, ternary raster
// operations over whole rows, and the walk over the visible spans of a region.
#pragma once

#include "platform/gdi/GdiInternal.h"

#include <memory>

// The 8 x 8 hatch patterns from HS_HORIZONTAL to HS_DIAGCROSS, one byte a row, leftmost pixel in the top bit.
inline constexpr uint8_t kHatchRows[6][8] = {{0xFF, 0, 0, 0, 0, 0, 0, 0},
                                             {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
                                             {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
                                             {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
                                             {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
                                             {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};

// Bytes a pixel takes in a row's working form: formats below 8 bits get one byte per pixel.
inline int WorkBytes(const KBitmap& b) {
    return b.bpp() < 8 ? 1 : b.bpp() / 8;
}

// d = rop(p, s, d) bytewise over n bytes; s or p may be null when the operation does not read them.
void ApplyRop3(uint8_t rop, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n);
bool RopUsesSource(uint8_t rop);
bool RopUsesPattern(uint8_t rop);
// The ternary operation that a binary pen operation (R2_*) is.
uint8_t Rop3FromRop2(int rop2);

// Writes raw pixel values into a working row.
void StoreWorkRow(const KBitmap& format, const uint32_t* raw, int32_t n, uint8_t* out);

// Source pixels converted into a destination's working form.
class KRowSource {
public:
    // fromDc: the source is a DC's bitmap, so colour to mono compares with its background colour and a mono
    // source takes the destination's text (0) and background (1) colours.
    KRowSource(const KBitmap& src, const KBitmap& dst, bool fromDc, KRgb dstText, KRgb dstBk, KRgb srcBk);
    // n working pixels of source row sy: from x0 on, or from the columns in xs when given.
    const uint8_t* Fetch(int32_t sy, int32_t x0, int32_t n, const int32_t* xs);
    // The same pixels for a 1-bit destination, packed eight a byte from bit `phase` of the first byte on.
    const uint8_t* FetchBits(int32_t sy, int32_t x0, int32_t n, const int32_t* xs, int phase);
    // Whole rows [sy, sy + rows) as one run of bytes in the destination's own form, or null when the source
    // cannot be read that way (another format, another row length or order).
    const uint8_t* RowBlock(int32_t sy, int32_t rows, int32_t stride, bool topDown) const;
    // A 1-bit source onto a wider destination: rop (an operation of source and destination) applied to the
    // n working pixels at d straight from the bits of source row sy from column x0, without a row of
    // spread pixels between. False when there is no such path for this source, operation or run.
    bool ApplyMono(uint8_t rop, uint8_t* d, int32_t sy, int32_t x0, int32_t n);

private:
    enum class Mode { Direct, Table, Compare, Convert };
    void ExpandMono(const uint8_t* row, int32_t x0, int32_t n, uint8_t* out) const;
    void TableRowTo24(const uint8_t* row, int32_t x0, int32_t n, const int32_t* xs, uint8_t* out) const;

    const KBitmap& src_;
    const KBitmap& dst_;
    Mode mode_ = Mode::Convert;
    std::vector<uint32_t> table_; // index to destination raw value
    uint32_t bkRaw_ = 0;          // Compare: the source raw value that becomes 1
    KColorEncoder encoder_;
    std::vector<uint32_t> raw_;
    std::vector<uint8_t> work_;
    std::vector<uint8_t> bits_;
    // A 1-bit source into a wider destination: the working bytes of the eight pixels of every byte.
    std::shared_ptr<const std::vector<uint8_t>> expansion_;
    // ApplyMono's colours of 32 pixels of 0 and the difference of those of 1, made on first use.
    struct KMonoColours {
        alignas(32) uint8_t zero[128];
        alignas(32) uint8_t diff[128];
    };
    std::unique_ptr<KMonoColours> monoColours_;
    int32_t lastY_ = -1, lastX0_ = 0, lastN_ = 0;
    const int32_t* lastXs_ = nullptr;
};

// A brush made ready for one destination: a tile of raw values repeated from the brush origin.
class KPatternRows {
public:
    KPatternRows() = default;
    void SetSolid(const KBitmap& dst, uint32_t raw);
    // tile: width * height raw values, row by row; origin in device coordinates.
    void SetTile(const KBitmap& dst, std::vector<uint32_t> tile, int32_t width, int32_t height, POINT origin);
    // n working pixels of the pattern at device row y from device column x0.
    const uint8_t* Fetch(int32_t y, int32_t x0, int32_t n);
    // The same for a 1-bit destination, packed from bit `phase` of the first byte on.
    const uint8_t* FetchBits(int32_t y, int32_t x0, int32_t n, int phase);
    // A solid colour whose working bytes are all 0x00 or all 0xFF: which of the two.
    bool SolidBits(bool& ones) const;

private:
    const KBitmap* dst_ = nullptr;
    std::vector<uint32_t> tile_;
    uint32_t solid_ = 0; // the colour of a 1 x 1 tile
    int32_t width_ = 1, height_ = 1;
    POINT origin_;
    std::vector<uint32_t> raw_;
    std::vector<uint8_t> work_;
    std::unique_ptr<uint8_t[]> solidRow_;
    int32_t solidPixels_ = 0; // how much of solidRow_ a solid colour already fills
    std::vector<uint8_t> bits_;
};

// Maps destination device pixels onto source bitmap pixels for a blit.
struct KSourceMap {
    KRowSource* rows = nullptr;
    RECT dst;                 // the mapped part of the destination, device coordinates
    std::vector<int32_t> xs;  // per destination column: source column, or -1 outside the source
    std::vector<int32_t> ys;  // per destination row
    bool contiguous = false;  // columns run up by one: rows are read straight
    bool rowsInOrder = false; // rows run up by one
    // A copy of equal sizes, unmirrored, keeps no tables: the source pixel is the destination pixel moved
    // by shift, for destination pixels inside `inside`.
    bool shifted = false;
    int64_t shiftX = 0, shiftY = 0;
    RECT inside;

    // Source column of destination column x, or -1.
    int32_t Column(int32_t x) const {
        if (shifted)
            return x >= inside.left && x < inside.right ? static_cast<int32_t>(x + shiftX) : -1;
        return xs[x - dst.left];
    }
    int32_t Row(int32_t y) const {
        if (shifted)
            return y >= inside.top && y < inside.bottom ? static_cast<int32_t>(y + shiftY) : -1;
        return ys[y - dst.top];
    }
};

// Builds the column and row maps for a nearest-neighbour blit; extents may be negative (mirroring). Only
// the part `shown` of the destination is mapped, so that a stretch far past its target costs what it shows.
void BuildSourceMap(KSourceMap& map, const RECT& dstNormalised, const RECT& shown, int32_t dstW, int32_t dstH,
                    int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, const KBitmap& source);

// Runs rop over every visible pixel of area (device coordinates) of the target.
void RasterArea(KTarget& target, const KRegion& area, uint8_t rop, KPatternRows* pattern, KSourceMap* source);

// Makes a DC's brush ready for a target; false for the null brush (nothing to paint).
bool RealizeBrush(const KDcState& s, const KTarget& target, const KBrushObject& brush, KPatternRows& out);
// A solid colour as a pattern for the target.
void RealizeSolid(const KDcState& s, const KTarget& target, COLORREF color, KPatternRows& out);

// Copies source bitmap pixels onto a target with a ternary operation. The destination is in device
// coordinates, the source in the source bitmap's pixels; extents are signed (mirroring) and rectangles
// of different sizes stretch nearest-neighbour. fromDc: the source is a DC's bitmap with background srcBk.
bool BlitToTarget(const KDcState& dstState, KTarget& target, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                  const KBitmap* src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, bool fromDc, KRgb srcBk,
                  DWORD rop);
