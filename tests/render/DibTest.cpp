/*
 * Checks QRVDIB on small bitmaps built in memory, where each expected offset and pixel can be
 * worked out by hand. Packed lays out header, colour table and zeroed rows in a vector, and a
 * QRVDIB made from that block and its size is a view: writes through it land in the vector, which
 * must outlive it. A QRVDIB made from a header alone owns its storage instead. The mask tests
 * first shape a mask from an image's header, then fill it from the image's pixels, and MaskLine
 * turns a line of it into text for comparison.
 */
#include "render/QRVDIB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A packed DIB: header, `colours` table entries and the rows.
std::vector<uint8_t> Packed(int w, int h, int bits, std::vector<RGBQUAD> colours = {}, DWORD clrUsed = 0) {
    // A negative h makes the rows top-down, hence the abs in the block size. The table is as long
    // as `colours`, whatever clrUsed says, so a caller has to keep the two in step: with clrUsed 0
    // the 8-bit tests pass all 256 entries.
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = WORD(bits);
    header.biClrUsed = clrUsed;
    std::vector<uint8_t> block(40 + colours.size() * 4 + QRVDIB::Stride(w, bits) * std::abs(h), 0);
    std::memcpy(block.data(), &header, 40);
    if (!colours.empty())
        std::memcpy(block.data() + 40, colours.data(), colours.size() * 4);
    return block;
}

// The mask's picture line as '#' (opaque) and '.' (transparent).
std::string MaskLine(const QRVDIB& mask, int y) {
    std::string s;
    for (int x = 0; x < mask.GetWidth(); ++x) {
        int position = 0;
        const uint8_t* p = mask.GetPixelAddress(x, y, &position);
        // At one bit per pixel the position is the bit's shift, counted from the low end of the
        // byte.
        s += (*p >> position) & 1 ? '#' : '.';
    }
    return s;
}

} // namespace

TEST(DibTest, PixelAddressesFollowTheRowOrderAndDepth) {
    auto block = Packed(10, 10, 8, std::vector<RGBQUAD>(256));
    QRVDIB dib(block.data(), block.size());
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_FALSE(dib.IsOwned());
    // Ten bytes of pixels are padded to a multiple of four, 12, and ten such rows make 120.
    EXPECT_EQ(dib.GetStride(), 12u);
    EXPECT_EQ(dib.GetSize(), 120u);
    EXPECT_EQ(dib.GetBits(), block.data() + 40 + 1024);
    EXPECT_EQ(dib.GetPixelAddress(3, 0), dib.GetBits() + 9 * 12 + 3); // bottom-up: line 0 is the last row
    EXPECT_EQ(dib.GetPixelAddress(10, 0), nullptr);
    EXPECT_EQ(dib.GetPixelAddress(0, 10), nullptr);
    EXPECT_EQ(dib.GetPixelAddress(-1, 0), nullptr);

    struct Case {
        // The byte is x * bits / 8 within the row; the position counts the pixels to the right in
        // that byte. At 2 bits, x = 5 is the second of four pixels in byte 1, so two follow it.
        // From 16 bits up it is 0.
        int bits, x, byte, position;
    } cases[] = {{1, 9, 1, 6}, {2, 5, 1, 2}, {4, 3, 1, 0}, {16, 3, 6, 0}, {24, 3, 9, 0}, {32, 3, 12, 0}};
    for (const Case& c : cases) {
        auto b = Packed(16, -2, c.bits, std::vector<RGBQUAD>(c.bits <= 8 ? 1 << c.bits : 0));
        QRVDIB d(b.data(), b.size());
        // Starting at -1 shows whether the call writes the position even where the answer is 0.
        int position = -1;
        EXPECT_EQ(d.GetPixelAddress(c.x, 1, &position) - d.GetBits(), int(d.GetStride()) + c.byte) << c.bits;
        EXPECT_EQ(position, c.position) << c.bits;
    }
}

// A packed DIB read from a file claims its own table and rows: what the block does not hold is refused.
TEST(DibTest, AttachRefusesABlockThatDoesNotHoldItsTableAndRows) {
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        size_t size;
    };
    const auto whole = Packed(5, 3, 8, std::vector<RGBQUAD>(4), 4); // 40 + 16 + 3 rows of 8
    auto bigTable = whole;
    bigTable[32] = 200; // biClrUsed: a table of 200 colours, 800 bytes
    auto coreHeader = whole;
    coreHeader[0] = 12; // biSize of the old core header, whose fields lie elsewhere
    const Case cases[] = {
        {"the last row cut by a byte", whole, whole.size() - 1},
        {"the table past the block", bigTable, bigTable.size()},
        {"the header cut", whole, 39},
        {"another header's size", coreHeader, coreHeader.size()},
    };
    for (const Case& c : cases) {
        // The vector may hold more than c.size says; the size passed in is what the constructor
        // has to go by.
        QRVDIB dib(c.block.data(), c.size);
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
    }
    // The unchanged block with its full 80 bytes is accepted, so the refusals above come from what
    // each case altered.
    QRVDIB fits(whole.data(), whole.size());
    EXPECT_FALSE(fits.IsEmpty());
}

TEST(DibTest, AttachTakesTheUsedColoursAndRefusesOversizedHeaders) {
    auto block = Packed(4, 1, 8, {{1, 2, 3, 0}, {4, 5, 6, 0}}, 2);
    QRVDIB dib(block.data(), block.size());
    EXPECT_EQ(dib.GetColourCount(), 2);
    // Two used colours take 8 bytes, so the rows start at 40 + 8 = 48 and not after a full table
    // of 256.
    EXPECT_EQ(dib.GetBits(), block.data() + 48);

    // The first two cases exceed a side, the negative height by its magnitude. In the third the
    // sides are smaller, but 16384 rows of 49152 bytes come to 805306368. The last has a depth of
    // 3.
    for (auto [w, h, bits] : {std::tuple{32769, 1, 24}, {1, -32769, 24}, {16384, 16384, 24}, {4, 4, 3}}) {
        BITMAPINFOHEADER header;
        header.biWidth = w;
        header.biHeight = h;
        header.biBitCount = WORD(bits);
        QRVDIB refused(&header);
        EXPECT_TRUE(refused.IsEmpty()) << w << "x" << h << "x" << bits;
    }
}

TEST(DibTest, OwnedCopyHasZeroedBitsAndTheFullColourTable) {
    auto block = Packed(3, 2, 4, {{9, 9, 9, 0}}, 1);
    block[48] = 0xFF; // a pixel of the original
    // Copies the header and colours but not the pixels. The one colour given is filled up with
    // zeros to the 16 that 4 bits can index.
    QRVDIB copy(reinterpret_cast<BITMAPINFOHEADER*>(block.data()));
    ASSERT_TRUE(copy.IsOwned());
    EXPECT_EQ(copy.GetColourCount(), 16);
    EXPECT_EQ(copy.GetColourTable()[0].rgbBlue, 9);
    EXPECT_EQ(copy.GetColourTable()[1].rgbBlue, 0);
    // Counts the rows alone: three 4-bit pixels pad to 4 bytes, times two rows.
    EXPECT_EQ(copy.GetSize(), 8u);
    EXPECT_EQ(copy.GetBits()[0], 0);
}

TEST(DibTest, MakeBottomUpSwapsRowsAndPackingIsAlwaysBottomUp) {
    auto block = Packed(1, -5, 8, std::vector<RGBQUAD>(256));
    QRVDIB dib(block.data(), block.size());
    for (int y = 0; y < 5; ++y)
        *dib.GetPixelAddress(0, y) = uint8_t(10 + y);
    // Packing must leave dib itself top-down, since MakeBottomUp is tried on it afterwards.
    std::vector<uint8_t> packed = dib.ToPackedGlobal();
    QRVDIB repacked(packed.data(), packed.size());
    EXPECT_GT(repacked.GetHeader()->biHeight, 0);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(*repacked.GetPixelAddress(0, y), 10 + y);

    dib.MakeBottomUp();
    EXPECT_EQ(dib.GetHeader()->biHeight, 5);
    const uint8_t rows[] = {14, 13, 12, 11, 10};
    // One-pixel rows are 4 bytes apart; the last picture line, 14, now comes first in memory.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dib.GetBits()[4 * i], rows[i]);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(*dib.GetPixelAddress(0, y), 10 + y); // the picture is the same
}

TEST(DibTest, CopyBitsOnlyBetweenEqualSizes) {
    auto a = Packed(4, 2, 8, std::vector<RGBQUAD>(256));
    auto b = Packed(4, 2, 8, std::vector<RGBQUAD>(256));
    auto c = Packed(4, 3, 8, std::vector<RGBQUAD>(256));
    QRVDIB da(a.data(), a.size()), db(b.data(), b.size()), dc(c.data(), c.size());
    da.GetBits()[5] = 42;
    EXPECT_TRUE(db.CopyBits(da));
    EXPECT_EQ(db.GetBits()[5], 42);
    // The target has one row more than the source. The refusal has to come before any byte is
    // written, which the next check confirms.
    EXPECT_FALSE(dc.CopyBits(da));
    EXPECT_EQ(dc.GetBits()[5], 0);
}

TEST(DibTest, MaskGeometry) {
    auto block = Packed(33, -3, 24);
    QRVDIB image(block.data(), block.size());
    QRVDIB mask;
    mask.CreateMask(image.GetHeader());
    // 33 one-bit pixels need a second group of 32 bits, so a row is 8 bytes and the three rows of
    // the view below take 24.
    EXPECT_EQ(mask.GetStride(), 8u);
    EXPECT_EQ(mask.GetHeader()->biHeight, -3);
    EXPECT_EQ(mask.GetColourTable()[1].rgbRed, 255);
    EXPECT_EQ(mask.GetColourTable()[0].rgbRed, 0);

    std::vector<uint8_t> bits(24, 0xFF);
    QRVDIB view;
    view.AttachMaskBits(image.GetHeader(), bits.data());
    EXPECT_FALSE(view.IsOwned());
    EXPECT_EQ(view.GetBits(), bits.data());
    EXPECT_EQ(MaskLine(view, 2), std::string(33, '#'));
    // Attaching null also drops the bits attached before.
    view.AttachMaskBits(image.GetHeader(), nullptr);
    EXPECT_TRUE(view.IsEmpty());
}

// Each image is one line of four pixels: key, other, key, other (as the depth can say it).
TEST(DibTest, BuildMaskMarksKeyPixelsTransparentAtEveryDepth) {
    // RGBQUAD stores blue first, so {30, 20, 10} is RGB(10, 20, 30). It stands at 0 and 2 to show
    // that every matching entry counts, not just the first.
    const RGBQUAD table[4] = {{30, 20, 10, 0}, {0, 0, 0, 0}, {30, 20, 10, 0}, {0, 0, 255, 0}};
    struct Case {
        const char* name;
        int bits;
        std::vector<uint8_t> row;
        // PALETTEINDEX keys match the index alone: index 1 leaves the others opaque. At 16 bits
        // 255 and 248 both reduce to 31 in five bits, so either finds white. The 24-bit key
        // carries the palette flag, which must not matter there, nor must the fourth byte of a
        // 32-bit pixel.
        COLORREF key;
        const char* expected;
    } cases[] = {
        {"1-bit colour", 1, {0x50}, RGB(10, 20, 30), ".#.#"},
        {"2-bit colour", 2, {0x13}, RGB(255, 0, 0), "###."},                   // 0 1 0 3: only index 3 is red
        {"2-bit, key twice in the table", 2, {0x2C}, RGB(10, 20, 30), "..#."}, // 0 2 3 0
        {"4-bit index", 4, {0x31, 0x13}, PALETTEINDEX(3), ".##."},
        {"8-bit, key twice in the table", 8, {0, 1, 2, 3}, RGB(10, 20, 30), ".#.#"},
        {"8-bit index", 8, {0, 1, 2, 3}, PALETTEINDEX(1), "#.##"},
        {"16-bit white", 16, {0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0x1F, 0}, RGB(255, 255, 255), ".#.#"},
        {"16-bit 248 grey", 16, {0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0x1F, 0}, RGB(248, 248, 248), ".#.#"},
        {"24-bit", 24, {3, 2, 1, 3, 2, 0, 3, 2, 1, 0, 0, 0}, RGB(1, 2, 3) | 0x01000000u, ".#.#"},
        {"32-bit", 32, {3, 2, 1, 9, 3, 2, 0, 0, 3, 2, 1, 0, 0, 0, 0, 0}, RGB(1, 2, 3), ".#.#"},
    };
    for (const Case& c : cases) {
        auto block = Packed(4, 1, c.bits,
                            c.bits <= 8 ? std::vector<RGBQUAD>(table, table + 4) : std::vector<RGBQUAD>{},
                            c.bits <= 8 ? 4 : 0);
        QRVDIB image(block.data(), block.size());
        std::memcpy(image.GetBits(), c.row.data(), c.row.size());
        QRVDIB mask;
        mask.CreateMask(image.GetHeader());
        ASSERT_TRUE(mask.BuildMask(image, c.key)) << c.name;
        EXPECT_EQ(MaskLine(mask, 0), c.expected) << c.name;
    }
}

TEST(DibTest, BuildMaskRefusesAMaskOfAnotherSize) {
    auto block = Packed(4, 2, 24);
    auto other = Packed(5, 2, 24);
    QRVDIB image(block.data(), block.size()), wrong(other.data(), other.size());
    QRVDIB mask;
    mask.CreateMask(wrong.GetHeader());
    // Both widths give 4-byte mask rows, so comparing byte sizes would not notice the difference;
    // the width itself has to be compared.
    EXPECT_FALSE(mask.BuildMask(image, 0));
}
