/*
 * Turns colours into raw pixel values and back for each bitmap format, and lays out the memory
 * that holds them. AllocatePixels fixes the stride and zeroed storage that ReadPixel and
 * WritePixel then address through Row. Raw values pass through DecodePixel and EncodeColor:
 * indexed formats go by the bitmap's table or the system palette, the others by shifting bits.
 * KColorEncoder wraps EncodeColor for runs of colours, remembering results so that table searches
 * are not repeated.
 */
#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <climits>
#include <malloc.h>

int ColorDistance(KRgb a, KRgb b) {
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    // At most 3 * 255 * 255 = 195075, well inside an int.
    return dr * dr + dg * dg + db * db;
}

// On a tie the lowest index wins. An empty table also gives 0, so callers for whom that matters
// must test for it first.
int NearestIndex(const KRgb* table, size_t count, KRgb color) {
    int best = 0, bestDistance = INT_MAX;
    for (size_t i = 0; i < count; ++i) {
        const int d = ColorDistance(table[i], color);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

KRgb KBitmap::TableColor(uint32_t index) const {
    const std::vector<KRgb>& table = systemPalette ? SystemPalette() : colors;
    // An index past the end of a short table reads as black.
    return index < table.size() ? table[index] : 0;
}

size_t KBitmap::TableSize() const {
    return systemPalette ? SystemPalette().size() : colors.size();
}

int32_t StrideFor(int32_t width, int bpp) {
    // Rows are padded to whole 32-bit units: 3 pixels at 24 bits are 72 bits, which take 3 units
    // or 12 bytes. The product is formed in 64 bits so that a large width cannot overflow.
    return static_cast<int32_t>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4);
}

bool BitmapSizeAllowed(int64_t width, int64_t height, int bpp) {
    constexpr int64_t kMaxSide = 32768, kMaxBytes = 512ll * 1024 * 1024;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    // Both sides can be within their limit and the total still too big: 32768 by 32768 at 8 bits
    // is 1 GiB and is refused.
    return ((width * bpp + 31) / 32) * 4 * height <= kMaxBytes;
}

namespace {

// Copies of whole windows (locks, masked copies, blends) make and drop pixel buffers of several MiB for
// every step of a transition. The allocator's own thresholds would hand each back to the system and fault
// it in again, zeroed page by page, for the next; a fixed threshold keeps buffers up to 16 MiB in the heap
// and keeps up to 32 MiB of freed space there for reuse.
bool KeepPixelBuffersInHeap() {
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    return true;
}

} // namespace

bool AllocatePixels(KBitmap& bitmap) {
    // Tested before any field changes, so a refused bitmap keeps its previous stride, storage and
    // bits.
    if (!BitmapSizeAllowed(bitmap.width, bitmap.height, bitmap.bpp()))
        return false;
    // A static local, so the heap is tuned once, at the first allocation that passes the size
    // test.
    static const bool tuned = KeepPixelBuffersInHeap();
    (void)tuned;
    bitmap.stride = StrideFor(bitmap.width, bitmap.bpp());
    bitmap.storage.assign(static_cast<size_t>(bitmap.stride) * bitmap.height, 0);
    // bits points into storage; anything that resizes storage later must set it again.
    bitmap.bits = bitmap.storage.data();
    return true;
}

uint32_t ReadPixel(const KBitmap& b, int32_t x, int32_t y) {
    const uint8_t* row = b.Row(y);
    return WithFormat(b.format, [&](auto format) { return RawPixelAt<format()>(row, x); });
}

// Coordinates are not checked here, so the caller must keep them inside the bitmap. Packed formats
// read the byte first to preserve the neighbouring pixels.
void WritePixel(const KBitmap& b, int32_t x, int32_t y, uint32_t raw) {
    uint8_t* row = b.Row(y);
    switch (b.format) {
    case KPixelFormat::Mono1: {
        // The leftmost pixel is the top bit: x = 10 is bit 0x20 of byte 1.
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (raw & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case KPixelFormat::Index4: {
        // The even pixel of a pair is in the high nibble: x = 5 is the low nibble of byte 2.
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << shift)) | ((raw & 0xF) << shift));
        break;
    }
    case KPixelFormat::Index8:
        row[x] = uint8_t(raw);
        break;
    case KPixelFormat::Rgb555:
    case KPixelFormat::Rgb565:
        row[2 * x] = uint8_t(raw);
        row[2 * x + 1] = uint8_t(raw >> 8);
        break;
    case KPixelFormat::Bgr24:
        row[3 * x] = uint8_t(raw);
        row[3 * x + 1] = uint8_t(raw >> 8);
        row[3 * x + 2] = uint8_t(raw >> 16);
        break;
    case KPixelFormat::Bgrx32:
        row[4 * x] = uint8_t(raw);
        row[4 * x + 1] = uint8_t(raw >> 8);
        row[4 * x + 2] = uint8_t(raw >> 16);
        row[4 * x + 3] = 0;
        break;
    }
}

// 16-bit channels widen by shifting left, as a 16-bit display reads them back.
KRgb DecodePixel(const KBitmap& b, uint32_t raw) {
    switch (b.format) {
    case KPixelFormat::Mono1:
    case KPixelFormat::Index4:
    case KPixelFormat::Index8:
        return b.TableColor(raw);
    case KPixelFormat::Rgb555:
        return (((raw >> 10) & 0x1F) << 19) | (((raw >> 5) & 0x1F) << 11) | ((raw & 0x1F) << 3);
    case KPixelFormat::Rgb565:
        // Green has six bits and keeps one more than red and blue, so 0xFFFF decodes to 0xF8FCF8,
        // not full white.
        return (((raw >> 11) & 0x1F) << 19) | (((raw >> 5) & 0x3F) << 10) | ((raw & 0x1F) << 3);
    case KPixelFormat::Bgr24:
    case KPixelFormat::Bgrx32:
        return raw & 0xFFFFFF;
    }
    return 0;
}

uint32_t EncodeColor(const KBitmap& b, KRgb c) {
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
    switch (b.format) {
    case KPixelFormat::Mono1:
    case KPixelFormat::Index4:
    case KPixelFormat::Index8: {
        // The system palette takes precedence over the bitmap's own colours, as in TableColor.
        if (b.systemPalette)
            return NearestIndex(SystemPalette().data(), SystemPalette().size(), c);
        if (b.colors.empty())
            return 0;
        return NearestIndex(b.colors.data(), b.colors.size(), c);
    }
    case KPixelFormat::Rgb555:
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3);
    case KPixelFormat::Rgb565:
        // Low bits are cut off, not rounded: 0x123456 gives 2, 13 and 10, packed as 0x11AA, which
        // decodes to 0x103450.
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3);
    case KPixelFormat::Bgr24:
    case KPixelFormat::Bgrx32:
        return c & 0xFFFFFF;
    }
    return 0;
}

// Neither the last result nor the cache is cleared here, so an encoder is valid only while its
// target's colour table stays the same.
uint32_t KColorEncoder::operator()(KRgb color) {
    if (color == lastColor_)
        return lastRaw_;
    uint32_t raw;
    // Above 8 bits encoding is a few shifts, cheaper than a cache lookup; at 8 bits or less it
    // searches a table, which is worth remembering.
    if (target_.bpp() > 8) {
        raw = EncodeColor(target_, color);
    } else {
        auto it = cache_.find(color);
        if (it != cache_.end()) {
            raw = it->second;
        } else {
            raw = EncodeColor(target_, color);
            cache_.emplace(color, raw);
        }
    }
    lastColor_ = color;
    lastRaw_ = raw;
    return raw;
}
