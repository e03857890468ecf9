/*
 * Holds a Windows bitmap as a header, a colour table right behind it and rows padded to four
 * bytes, either in a zeroed block of its own or as a view onto memory the caller keeps alive.
 * Input headers pass IsAcceptable before sizes are worked out from them, and View then sets the
 * pointers and sizes that the other methods share. A refused header leaves the object empty.
 * One-bit masks are made in two steps: CreateMask or AttachMaskBits sets up the mask, then
 * BuildMask fills it from an image of the same width and height.
 */
#include "render/QRVDIB.h"

#include "render/QRVPalette.h"

#include <algorithm>
#include <limits>
#include <cstring>

namespace {

bool IsKnownDepth(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The table of owned copies, packed DIBs and masks: the whole table for 8 bits or less, none above.
int FullTableSize(int bits) {
    return bits <= 8 ? 1 << bits : 0;
}

// A non-zero biClrUsed counts even above 8 bits, where the table is optional but still stands
// between the header and whatever follows it.
int AttachedTableSize(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed != 0)
        return int(h.biClrUsed);
    return FullTableSize(h.biBitCount);
}

// The palette index of pixel x in a row of 1, 2, 4 or 8 bits, the leftmost pixel in the high bits.
uint8_t IndexAt(const uint8_t* row, int32_t x, int bits) {
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2:
        // For x = 5 at 2 bits this reads byte 1 and shifts by 6 - 2 * 1 = 4.
        return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    default:
        return row[x];
    }
}

// Writes one mask row from per-pixel opacity, most significant bit first.
template <class Opaque> void WriteMaskRow(uint8_t* mask, int32_t width, Opaque opaque) {
    for (int32_t x = 0; x < width; x += 8) {
        uint8_t byte = 0;
        // A width of 10 gives a second byte with only its top two bits in use; the other six stay
        // zero, and row padding after it is not written.
        const int32_t end = std::min(width, x + 8);
        for (int32_t i = x; i < end; ++i)
            byte |= uint8_t(opaque(i) ? 0x80 >> (i - x) : 0);
        mask[x >> 3] = byte;
    }
}

// A mask bit of 0 marks a transparent pixel and shows black, 1 marks an opaque one and shows
// white.
constexpr RGBQUAD kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

BITMAPINFOHEADER MaskHeaderOf(const BITMAPINFOHEADER& image) {
    BITMAPINFOHEADER h;
    h.biSize = sizeof(BITMAPINFOHEADER);
    // The height keeps its sign, so the mask's rows run in the same direction as the image's.
    h.biWidth = image.biWidth;
    h.biHeight = image.biHeight;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biCompression = BI_RGB;
    return h;
}

} // namespace

QRVDIB::QRVDIB() = default;

QRVDIB::QRVDIB(const void* packedDib, size_t blockSize) {
    Attach(packedDib, blockSize);
}

QRVDIB::QRVDIB(const BITMAPINFOHEADER* header) {
    if (!header || !IsAcceptable(*header))
        return;
    // Copies the table but no pixels, which start as zero. An 8-bit header with biClrUsed 16 has
    // 16 entries read from behind it, and the other 240 of the full table stay black.
    const int given = std::min(AttachedTableSize(*header), FullTableSize(header->biBitCount));
    MakeOwned(*header, FullTableSize(header->biBitCount), reinterpret_cast<const RGBQUAD*>(header + 1),
              given);
}

QRVDIB::QRVDIB(BITMAPINFOHEADER* header, void* bits) {
    if (header && bits && IsAcceptable(*header))
        View(header, static_cast<uint8_t*>(bits), AttachedTableSize(*header));
}

QRVDIB::~QRVDIB() {
    Release();
}

// Frees the block only if there is one; viewed memory is just forgotten.
void QRVDIB::Release() {
    m_Block.reset();
    m_Header = nullptr;
    m_Bits = nullptr;
    m_Size = m_Stride = 0;
    m_Owned = false;
    m_ColourCount = 0;
}

int32_t QRVDIB::AbsHeight(const BITMAPINFOHEADER& header) {
    // The most negative height has no positive twin: it answers a height no picture can have.
    if (header.biHeight == std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::max();
    return header.biHeight < 0 ? -header.biHeight : header.biHeight;
}

uint32_t QRVDIB::Stride(int32_t width, int bitCount) {
    // Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
    // words, so 32 bytes. The 64-bit product keeps a wide row from overflowing.
    return uint32_t(((uint64_t(width) * uint64_t(bitCount) + 31) / 32) * 4);
}

bool QRVDIB::IsAcceptable(const BITMAPINFOHEADER& h) {
    if (!IsKnownDepth(h.biBitCount) || h.biWidth < 0 || h.biWidth > kMaxSide || h.biHeight < -kMaxSide ||
        h.biHeight > kMaxSide)
        return false;
    // Above 8 bits the count is not limited here, so Attach has to measure the table against the
    // block.
    if (h.biBitCount <= 8 && h.biClrUsed > 256)
        return false;
    return uint64_t(Stride(h.biWidth, h.biBitCount)) * uint64_t(QRVDIB::AbsHeight(h)) <= kMaxBytes;
}

uint8_t* QRVDIB::RowAddress(const BITMAPINFOHEADER& header, const void* bits, int32_t y) {
    const int32_t height = QRVDIB::AbsHeight(header);
    // A positive height means the bottom row comes first in memory: with 100 rows, y = 0 is found
    // at row 99. Negative heights are stored top row first.
    const int32_t row = header.biHeight > 0 ? height - 1 - y : y;
    return static_cast<uint8_t*>(const_cast<void*>(bits)) +
           size_t(row) * Stride(header.biWidth, header.biBitCount);
}

// Leaves m_Owned alone, so callers run Release first and MakeOwned sets the flag afterwards.
void QRVDIB::View(BITMAPINFOHEADER* header, uint8_t* bits, int colourCount) {
    m_Header = header;
    m_Bits = bits;
    m_Stride = Stride(header->biWidth, header->biBitCount);
    m_Size = m_Stride * uint32_t(QRVDIB::AbsHeight(*header));
    m_ColourCount = colourCount;
}

void QRVDIB::MakeOwned(const BITMAPINFOHEADER& header, int colourCount, const RGBQUAD* colours,
                       int coloursGiven) {
    // The old block goes here, before header and colours are read, so neither may point into this
    // object's own block.
    Release();
    const uint32_t stride = Stride(header.biWidth, header.biBitCount);
    const size_t tableBytes = size_t(colourCount) * sizeof(RGBQUAD);
    const size_t bitsBytes = size_t(stride) * size_t(QRVDIB::AbsHeight(header));
    m_Block = std::make_unique<uint8_t[]>(sizeof(BITMAPINFOHEADER) + tableBytes + bitsBytes);
    std::memset(m_Block.get(), 0, sizeof(BITMAPINFOHEADER) + tableBytes + bitsBytes);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m_Block.get());
    *h = header;
    if (colours && coloursGiven > 0)
        std::memcpy(reinterpret_cast<RGBQUAD*>(h + 1), colours, size_t(coloursGiven) * sizeof(RGBQUAD));
    View(h, m_Block.get() + sizeof(BITMAPINFOHEADER) + tableBytes, colourCount);
    m_Owned = true;
}

void QRVDIB::Attach(const void* packedDib, size_t blockSize) {
    Release();
    if (!packedDib || blockSize < sizeof(BITMAPINFOHEADER))
        return;
    auto* header = static_cast<BITMAPINFOHEADER*>(const_cast<void*>(packedDib));
    // Only the plain 40-byte header is taken, because the table is looked for directly behind it.
    if (header->biSize != sizeof(BITMAPINFOHEADER) || !IsAcceptable(*header))
        return;
    // The block is outside input: its colour table and every row must lie inside it.
    const uint64_t colours =
        header->biClrUsed != 0 ? uint64_t{header->biClrUsed} : uint64_t(FullTableSize(header->biBitCount));
    // Summed in 64 bits so that a huge biClrUsed cannot wrap round. A 24-bit picture of 10 by 10
    // without a table needs 40 + 0 + 32 * 10 = 360 bytes.
    const uint64_t tableBytes = colours * sizeof(RGBQUAD);
    const uint64_t rowBytes =
        uint64_t(Stride(header->biWidth, header->biBitCount)) * uint64_t(AbsHeight(*header));
    if (sizeof(BITMAPINFOHEADER) + tableBytes + rowBytes > blockSize)
        return;
    View(header, reinterpret_cast<uint8_t*>(header + 1) + tableBytes, static_cast<int>(colours));
}

int32_t QRVDIB::GetHeight() const {
    return m_Header ? QRVDIB::AbsHeight(*m_Header) : 0;
}

const RGBQUAD* QRVDIB::GetColourTable() const {
    return m_Header ? reinterpret_cast<const RGBQUAD*>(m_Header + 1) : nullptr;
}

// Counts y from the top of the picture whatever the row order. The position is the pixel's place
// in its byte, counted in pixels from the low bits: x = 5 at 2 bits gives byte 1, position 2,
// hence a shift of 4. Outside the picture the answer is null and position is left untouched.
uint8_t* QRVDIB::GetPixelAddress(int32_t x, int32_t y, int* position) const {
    if (!m_Header || x < 0 || y < 0 || x >= m_Header->biWidth || y >= GetHeight())
        return nullptr;
    const int bits = m_Header->biBitCount;
    if (position) {
        switch (bits) {
        case 1:
            *position = 7 - (x % 8);
            break;
        case 2:
            *position = 3 - (x % 4);
            break;
        case 4:
            *position = 1 - (x % 2);
            break;
        default:
            *position = 0;
        }
    }
    return RowAddress(*m_Header, m_Bits, y) + size_t(x) * size_t(bits) / 8;
}

// Works in place, so on a view it changes the caller's header and rows.
void QRVDIB::MakeBottomUp() {
    if (!m_Header || m_Header->biHeight > 0)
        return;
    const int32_t height = GetHeight();
    m_Header->biHeight = height;
    std::vector<uint8_t> scratch(m_Stride);
    // Swaps rows from both ends inwards; of 5 rows the pairs 0-4 and 1-3 change places and the
    // middle one stays.
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = m_Bits + size_t(i) * m_Stride;
        uint8_t* b = m_Bits + size_t(height - 1 - i) * m_Stride;
        std::memcpy(scratch.data(), a, m_Stride);
        std::memcpy(a, b, m_Stride);
        std::memcpy(b, scratch.data(), m_Stride);
    }
}

bool QRVDIB::CopyBits(const QRVDIB& other) {
    // Only the byte counts are compared, so the caller must see to it that depth, width and row
    // order agree too.
    if (!m_Bits || !other.m_Bits || other.m_Size != m_Size)
        return false;
    // Two views may lie over the same memory, hence memmove.
    std::memmove(m_Bits, other.m_Bits, m_Size);
    return true;
}

void QRVDIB::MakeMaskHeader(const BITMAPINFOHEADER& image) {
    MakeOwned(MaskHeaderOf(image), 2, kBlackWhite, 2);
}

void QRVDIB::CreateMask(const BITMAPINFOHEADER* image) {
    // The image header is read after this, so it must not be the one held in this object's block.
    Release();
    if (image && IsAcceptable(*image))
        MakeMaskHeader(*image);
}

void QRVDIB::AttachMaskBits(const BITMAPINFOHEADER* image, void* maskBits) {
    Release();
    if (!image || !maskBits || !IsAcceptable(*image))
        return;
    // Only the header and its table are made here; the bits stay the caller's.
    m_Block = std::make_unique<uint8_t[]>(sizeof(BITMAPINFOHEADER) + sizeof kBlackWhite);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(m_Block.get());
    *header = MaskHeaderOf(*image);
    std::memcpy(reinterpret_cast<RGBQUAD*>(header + 1), kBlackWhite, sizeof kBlackWhite);
    // The caller's bits must hold 1-bit rows padded to four bytes for the full height. m_Owned
    // stays false although the header lives in m_Block.
    View(header, static_cast<uint8_t*>(maskBits), 2);
}

bool QRVDIB::BuildMask(const QRVDIB& image, COLORREF key) {
    if (!m_Header || !image.m_Header || m_Header->biBitCount != 1 || GetWidth() != image.GetWidth() ||
        GetHeight() != image.GetHeight())
        return false;
    return image.GetBitCount() <= 8 ? BuildMaskFromIndex(image, key) : BuildMaskFromTrueColour(image, key);
}

// Mask and image rows are walked in the same memory order, which keeps them aligned whatever the
// direction of each.
bool QRVDIB::BuildMaskFromIndex(const QRVDIB& image, COLORREF key) {
    // Covers every value IndexAt can return, so a pixel whose index lies past the colour table
    // counts as opaque.
    bool transparent[256] = {};
    // A key with this bit names one index in its low byte; a plain colour instead makes every
    // table entry of that colour transparent, duplicates included.
    if (key & QRVPalette::kPaletteIndexBit) {
        transparent[key & 0xFF] = true;
    } else {
        const RGBQUAD* table = image.GetColourTable();
        for (int i = 0; i < std::min(image.m_ColourCount, 256); ++i)
            transparent[i] = table[i].rgbRed == GetRValue(key) && table[i].rgbGreen == GetGValue(key) &&
                             table[i].rgbBlue == GetBValue(key);
    }
    const int bits = image.GetBitCount();
    const int32_t width = GetWidth();
    for (int32_t y = 0; y < GetHeight(); ++y) {
        const uint8_t* row = image.m_Bits + size_t(y) * image.m_Stride;
        WriteMaskRow(m_Bits + size_t(y) * m_Stride, width,
                     [&](int32_t x) { return !transparent[IndexAt(row, x, bits)]; });
    }
    return true;
}

bool QRVDIB::BuildMaskFromTrueColour(const QRVDIB& image, COLORREF key) {
    const uint8_t red = GetRValue(key), green = GetGValue(key), blue = GetBValue(key);
    const int bits = image.GetBitCount();
    const int32_t width = GetWidth();
    // 5-5-5 pixels are compared at their own precision, so a key matches the pixel it is shown as.
    const uint16_t key555 = uint16_t(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
    const int bytesPerPixel = bits / 8;
    for (int32_t y = 0; y < GetHeight(); ++y) {
        const uint8_t* row = image.m_Bits + size_t(y) * image.m_Stride;
        uint8_t* mask = m_Bits + size_t(y) * m_Stride;
        if (bits == 16) {
            WriteMaskRow(mask, width, [&](int32_t x) {
                // The top bit is no part of the colour and is dropped before comparing. A key of
                // red 255, green 128, blue 7 becomes 31, 16, 0, or 0x7E00.
                const uint16_t pixel = uint16_t(row[2 * x] | (row[2 * x + 1] << 8)) & 0x7FFF;
                return pixel != key555;
            });
        } else {
            WriteMaskRow(mask, width, [&](int32_t x) {
                const uint8_t* p = row + size_t(x) * bytesPerPixel;
                // Pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is
                // ignored.
                return p[0] != blue || p[1] != green || p[2] != red;
            });
        }
    }
    return true;
}

std::vector<uint8_t> QRVDIB::ToPackedGlobal() const {
    if (!m_Header)
        return {};
    // Above 8 bits this is 0, so an optional table the source carried is left out of the block.
    const int colours = FullTableSize(m_Header->biBitCount);
    const size_t tableBytes = size_t(colours) * sizeof(RGBQUAD);
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + tableBytes + m_Size, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = *m_Header;
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biHeight = GetHeight();
    // The table written is the full one, so readers must not take a shorter count from the header.
    header->biClrUsed = 0;
    // A shorter source table fills only the first entries; the rest stay black from the zeroed
    // block.
    std::memcpy(reinterpret_cast<RGBQUAD*>(header + 1), GetColourTable(),
                size_t(std::min(colours, m_ColourCount)) * sizeof(RGBQUAD));
    uint8_t* bits = block.data() + sizeof(BITMAPINFOHEADER) + tableBytes;
    const int32_t height = GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        // The result is bottom-up in either case: with 100 top-down rows, output row 0 comes from
        // row 99.
        const int32_t from = m_Header->biHeight > 0 ? y : height - 1 - y;
        std::memcpy(bits + size_t(y) * m_Stride, m_Bits + size_t(from) * m_Stride, m_Stride);
    }
    return block;
}
