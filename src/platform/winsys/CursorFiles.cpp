// The cursor file formats: an icon directory whose entries are device-independent bitmaps with an AND
// mask (.cur, .ico), and the RIFF "ACON" animation (.ani) whose frames are such files, shown for a rate.
// Cursor files come from outside, so every read is checked against what is left.
#include "platform/winsys/CursorFiles.h"

#include "platform/winsys/FrameMetrics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A bounded view of bytes; reads past the end fail instead of reaching outside.
class KBytes {
public:
    KBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Size() const { return size_; }
    // The subtraction is reached only when offset <= size_, so it cannot wrap, and no sum is
    // formed that could overflow. In a view of 100 bytes, Has(96, 4) holds and Has(96, 5) fails.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    // Little-endian and unchecked, like the other readers and Sub: the caller must have covered
    // the range with Has. The bytes 28 00 read as 0x0028, which is 40.
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8)); }
    uint32_t U32(size_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    uint8_t U8(size_t at) const { return data_[at]; }
    // Raw bytes at an offset whose extent the caller has checked with Has.
    const uint8_t* At(size_t at) const { return data_ + at; }
    KBytes Sub(size_t offset, size_t count) const { return KBytes(data_ + offset, count); }
    bool StartsWith(const char* tag, size_t at = 0) const {
        const size_t n = std::strlen(tag);
        return Has(at, n) && std::memcmp(data_ + at, tag, n) == 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
constexpr size_t kDirHeader = 6;
constexpr size_t kDirEntry = 16;
constexpr size_t kInfoHeader = 40;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The width and height here only rank the entries; the size of the finished picture comes from its
// bitmap header.
struct KDirEntry {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t hotX = 0;
    uint16_t hotY = 0;
    uint16_t bitCount = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

uint64_t RowBytes(int32_t width, int32_t bits) {
    // Rows are padded to whole units of 4 bytes: 32 pixels of 1 bit take (32 + 31) / 32 = 1 unit,
    // 4 bytes, and 33 pixels take 2 units, 8 bytes.
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32) * 4;
}

// The leftmost pixel sits in the highest bits of its byte. At 1 bit, x = 9 takes row[1] shifted
// right by 6; at 4 bits, x = 3 takes the low half of row[1].
uint32_t PixelIndex(const uint8_t* row, int32_t x, int32_t bits) {
    switch (bits) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4:
        return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu;
    default:
        return row[x];
    }
}

uint32_t Argb(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return (uint32_t(alpha) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

// The colour of one XOR pixel, without its alpha.
uint32_t ColourAt(const uint8_t* row, int32_t x, int32_t bits, const std::vector<uint32_t>& table) {
    if (bits <= 8) {
        const uint32_t index = PixelIndex(row, x, bits);
        // A file may give fewer table entries than its pixels can name; a missing one counts as
        // black instead of being read past the table's end.
        return index < table.size() ? table[index] : 0;
    }
    // Pixels of 24 and 32 bits are stored blue first, hence the reversed order; the alpha byte is
    // left for ReadMaskedBitmap to add.
    const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
    return Argb(p[2], p[1], p[0], 0);
}

// Applies the AND mask: 0 keeps the colour opaque; 1 with black is transparent, and 1 with a colour would
// invert the screen, which a colour cursor shows as black.
uint32_t Masked(uint32_t colour, bool transparent) {
    if (!transparent) {
        return colour | kOpaqueBlack;
    }
    return (colour & 0xFFFFFFu) ? kOpaqueBlack : 0;
}

// A device-independent bitmap with its AND mask below its colour rows, both stored bottom-up.
bool ReadMaskedBitmap(const KBytes& image, KCursorImage& out) {
    if (!image.Has(0, kInfoHeader)) {
        return false;
    }
    const uint32_t headerSize = image.U32(0);
    const int32_t width = image.I32(4);
    const int32_t doubleHeight = image.I32(8);
    const uint16_t planes = image.U16(12);
    const uint16_t bits = image.U16(14);
    const uint32_t compression = image.U32(16);
    const uint32_t coloursUsed = image.U32(32);
    // The stated height counts colour rows and mask rows together, 64 for a picture 32 high, so it
    // must be even. A negative one, which marks a top-down bitmap, is refused because the rows
    // below are read bottom-up.
    if (headerSize < kInfoHeader || !image.Has(0, headerSize) || planes != 1 || compression != 0 ||
        width <= 0 || width > kMaxCursorSide || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > kMaxCursorSide) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return false;
    }
    const int32_t height = doubleHeight / 2;
    // A count of 0 means the full table, 16 entries at 4 bits; at 24 and 32 bits no table is read.
    // The check that follows refuses more entries than the pixels could name.
    uint64_t tableCount = bits <= 8 ? (coloursUsed ? coloursUsed : (1u << bits)) : 0;
    if (tableCount > (1u << std::min<uint16_t>(bits, 8))) {
        return false;
    }
    const uint64_t tableAt = headerSize;
    const uint64_t xorAt = tableAt + tableCount * 4;
    const uint64_t xorRow = RowBytes(width, bits);
    const uint64_t andAt = xorAt + xorRow * static_cast<uint64_t>(height);
    const uint64_t andRow = RowBytes(width, 1);
    // The mask comes last, so this one check covers the table and the colour rows too. A 32x32
    // picture at 4 bits with a 40-byte header has its colours at 40 + 16 * 4 = 104, its mask at
    // 104 + 16 * 32 = 616 and its end at 616 + 4 * 32 = 744.
    if (!image.Has(andAt, andRow * static_cast<uint64_t>(height))) {
        return false;
    }
    std::vector<uint32_t> table;
    for (uint64_t i = 0; i < tableCount; ++i) {
        const size_t at = static_cast<size_t>(tableAt + i * 4);
        table.push_back(Argb(image.U8(at + 2), image.U8(at + 1), image.U8(at), 0));
    }
    out.width = width;
    out.height = height;
    out.argb.assign(static_cast<size_t>(width) * height, 0);
    // A 32-bit image with any alpha carries its own transparency; otherwise the mask does.
    bool anyAlpha = false;
    // Does nothing below 32 bits and stops at the first alpha byte that is not 0; the row order
    // does not matter here, so the rows are not flipped.
    for (int32_t y = 0; y < height && bits == 32 && !anyAlpha; ++y) {
        const uint8_t* row = image.At(static_cast<size_t>(xorAt + xorRow * static_cast<uint64_t>(y)));
        for (int32_t x = 0; x < width && !anyAlpha; ++x) {
            anyAlpha = row[static_cast<size_t>(x) * 4 + 3] != 0;
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        // The output starts with the top row, which is stored last: with a height of 32, y = 0
        // reads stored row 31. Colours and mask must use the same stored row to stay matched.
        const int32_t stored = height - 1 - y;
        const uint8_t* colours =
            image.At(static_cast<size_t>(xorAt + xorRow * static_cast<uint64_t>(stored)));
        const uint8_t* mask = image.At(static_cast<size_t>(andAt + andRow * static_cast<uint64_t>(stored)));
        uint32_t* pixels = out.argb.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t colour = ColourAt(colours, x, bits, table);
            if (anyAlpha) {
                // The colour comes with alpha 0, so the stored alpha can be ORed in; the mask is
                // not looked at in this case.
                pixels[x] = colour | (uint32_t(colours[static_cast<size_t>(x) * 4 + 3]) << 24);
            } else {
                pixels[x] = Masked(colour, ((mask[x / 8] >> (7 - x % 8)) & 1u) != 0);
            }
        }
    }
    return true;
}

// The entry nearest the system cursor size; of equal ones, the one with the most colours.
size_t BestEntry(const std::vector<KDirEntry>& entries) {
    // Needs at least one entry, which ReadIconDirectory ensures by refusing a count of 0. Among
    // entries equal in both distance and bit count the first one stays.
    size_t best = 0;
    auto distance = [](const KDirEntry& e) {
        return std::abs(e.width - kCursorSize) + std::abs(e.height - kCursorSize);
    };
    for (size_t i = 1; i < entries.size(); ++i) {
        const int d = distance(entries[i]), bestD = distance(entries[best]);
        if (d < bestD || (d == bestD && entries[i].bitCount > entries[best].bitCount)) {
            best = i;
        }
    }
    return best;
}

// Settles on one entry before reading any picture; if that one cannot be read the file fails, and
// no other entry is tried.
bool ReadIconDirectory(const KBytes& file, KCursorImage& out) {
    if (!file.Has(0, kDirHeader) || file.U16(0) != 0) {
        return false;
    }
    const uint16_t type = file.U16(2);
    const uint16_t count = file.U16(4);
    if ((type != kIconType && type != kCursorType) || count == 0 ||
        !file.Has(kDirHeader, static_cast<uint64_t>(count) * kDirEntry)) {
        return false;
    }
    std::vector<KDirEntry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t at = kDirHeader + static_cast<size_t>(i) * kDirEntry;
        KDirEntry e;
        // A single byte cannot hold 256, so 0 stands for it.
        e.width = file.U8(at) ? file.U8(at) : 256;
        e.height = file.U8(at + 1) ? file.U8(at + 1) : 256;
        e.hotX = file.U16(at + 4);
        e.hotY = file.U16(at + 6);
        // The same two bytes are the bit count in an icon and the vertical hot spot in a cursor.
        // Cursor entries therefore all carry 0, and among those equally near the first is chosen.
        e.bitCount = type == kIconType ? file.U16(at + 6) : 0;
        e.size = file.U32(at + 8);
        e.offset = file.U32(at + 12);
        entries.push_back(e);
    }
    const KDirEntry& chosen = entries[BestEntry(entries)];
    if (!file.Has(chosen.offset, chosen.size) || file.Sub(chosen.offset, chosen.size).StartsWith("\x89PNG")) {
        return false;
    }
    if (!ReadMaskedBitmap(file.Sub(chosen.offset, chosen.size), out)) {
        return false;
    }
    // An icon has no hot spot; one used as a cursor points with its centre.
    out.hotX = type == kCursorType ? std::min<int32_t>(chosen.hotX, out.width - 1) : out.width / 2;
    // A hot spot outside the picture is pulled onto its last row or column: 40 in a picture 32
    // high becomes 31.
    out.hotY = type == kCursorType ? std::min<int32_t>(chosen.hotY, out.height - 1) : out.height / 2;
    return true;
}

// ---- Animated cursors ----

constexpr uint32_t kFramesAreIcons = 0x1;
constexpr uint32_t kHasSequence = 0x2;
constexpr size_t kAniHeader = 36;

// Collected while the chunks are walked, in whatever order they come, and judged as a whole
// afterwards. The frames are views into the file's bytes, so those bytes must outlive this.
struct KAniParts {
    bool hasHeader = false;
    uint32_t frameCount = 0;
    uint32_t stepCount = 0;
    uint32_t defaultRate = 0;
    uint32_t attributes = 0;
    std::vector<uint32_t> rates;
    std::vector<uint32_t> sequence;
    std::vector<KBytes> frames;
};

bool ReadDwordList(const KBytes& chunk, std::vector<uint32_t>& list) {
    // The limit is tested before anything is copied; one to three bytes left over at the end of a
    // list are ignored.
    if (chunk.Size() / 4 > kMaxCursorSteps) {
        return false;
    }
    for (size_t at = 0; at + 4 <= chunk.Size(); at += 4) {
        list.push_back(chunk.U32(at));
    }
    return true;
}

// Walks the chunks of a RIFF list body, each padded to an even length, handing each to `visit`.
template <class Visit> bool ForEachChunk(const KBytes& body, Visit visit) {
    size_t at = 0;
    while (at < body.Size()) {
        // What is left must hold an identifier and a length, 4 bytes each; a shorter remainder
        // fails the walk, as does a visitor that returns false.
        if (!body.Has(at, 8)) {
            return false;
        }
        const uint32_t length = body.U32(at + 4);
        if (!body.Has(at + 8, length)) {
            return false;
        }
        if (!visit(body.Sub(at, 4), body.Sub(at + 8, length))) {
            return false;
        }
        // The length does not include the padding: a chunk of 5 bytes advances by 8 + 5 + 1 = 14.
        // If the last chunk lacks its padding byte, the position ends one past the body and the
        // loop simply stops.
        at += 8 + static_cast<size_t>(length) + (length & 1u);
    }
    return true;
}

bool ReadAniChunk(const KBytes& id, const KBytes& chunk, KAniParts& parts) {
    if (id.StartsWith("anih")) {
        // A second header is refused, so the counts cannot change once read.
        if (chunk.Size() < kAniHeader || parts.hasHeader) {
            return false;
        }
        parts.hasHeader = true;
        parts.frameCount = chunk.U32(4);
        parts.stepCount = chunk.U32(8);
        parts.defaultRate = chunk.U32(28);
        parts.attributes = chunk.U32(32);
        return true;
    }
    if (id.StartsWith("rate")) {
        // Another list after one with entries fails the file; otherwise ReadDwordList would append
        // to the first.
        return parts.rates.empty() && ReadDwordList(chunk, parts.rates);
    }
    if (id.StartsWith("seq ")) {
        return parts.sequence.empty() && ReadDwordList(chunk, parts.sequence);
    }
    if (id.StartsWith("LIST") && chunk.StartsWith("fram")) {
        // The tag match has shown that 4 bytes are there, so the subtraction cannot wrap; the
        // frames are chunks of their own behind the tag.
        return ForEachChunk(chunk.Sub(4, chunk.Size() - 4), [&](const KBytes& frameId, const KBytes& frame) {
            if (!frameId.StartsWith("icon")) {
                return true;
            }
            if (parts.frames.size() >= kMaxCursorFrames) {
                return false;
            }
            parts.frames.push_back(frame);
            return true;
        });
    }
    return true; // "INFO" lists and anything else say nothing about the pictures
}

bool ReadAnimatedCursor(const KBytes& file, KCursorFile& cursor) {
    if (!file.Has(0, 12) || !file.StartsWith("RIFF") || !file.StartsWith("ACON", 8)) {
        return false;
    }
    // The stated length counts from byte 8 and so includes the 4 bytes of "ACON". One larger than
    // the file is cut down: a file of 1000 bytes stating 5000 gives 992, and the chunks are the
    // 988 bytes from offset 12.
    const uint64_t length = std::min<uint64_t>(file.U32(4), file.Size() - 8);
    if (length < 4) {
        return false;
    }
    KAniParts parts;
    if (!ForEachChunk(
            file.Sub(12, static_cast<size_t>(length - 4)),
            [&](const KBytes& id, const KBytes& chunk) { return ReadAniChunk(id, chunk, parts); })) {
        return false;
    }
    if (!parts.hasHeader || !(parts.attributes & kFramesAreIcons) || parts.frames.empty() ||
        parts.frameCount == 0 || parts.frameCount > parts.frames.size() || parts.stepCount == 0 ||
        parts.stepCount > kMaxCursorSteps) {
        return false;
    }
    // The header may state fewer frames than were found; the extra ones are never decoded.
    for (uint32_t i = 0; i < parts.frameCount; ++i) {
        KCursorImage image;
        if (!ReadIconDirectory(parts.frames[i], image)) {
            return false;
        }
        cursor.frames.push_back(std::move(image));
    }
    const bool sequenced = (parts.attributes & kHasSequence) != 0;
    // Must come before the loop below, which indexes both lists by step. Longer lists are accepted
    // and their tails go unused.
    if ((sequenced && parts.sequence.size() < parts.stepCount) ||
        (!parts.rates.empty() && parts.rates.size() < parts.stepCount)) {
        return false;
    }
    for (uint32_t step = 0; step < parts.stepCount; ++step) {
        KCursorStep s;
        s.frame = sequenced ? parts.sequence[step] : step;
        s.jiffies = parts.rates.empty() ? parts.defaultRate : parts.rates[step];
        // Callers index the frames by this number without checking it again. Without a sequence
        // the step is the frame itself, so 5 steps over 4 frames fail at step 4.
        if (s.frame >= parts.frameCount) {
            return false;
        }
        cursor.steps.push_back(s);
    }
    return true;
}

} // namespace

bool ReadCursorFile(const uint8_t* data, size_t size, KCursorFile& cursor) {
    cursor = KCursorFile{};
    if (!data || size > kMaxCursorFileBytes) {
        return false;
    }
    const KBytes file(data, size);
    if (file.StartsWith("RIFF")) {
        if (ReadAnimatedCursor(file, cursor)) {
            return true;
        }
        // Frames decoded before the failure must not reach the caller.
        cursor = KCursorFile{};
        return false;
    }
    KCursorImage image;
    if (!ReadIconDirectory(file, image)) {
        return false;
    }
    // The steps stay empty, which marks the cursor as still and keeps it from being animated.
    cursor.frames.push_back(std::move(image));
    return true;
}
