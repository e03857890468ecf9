// The TGA importer on files made by the tests' writer: statuses, the 5-bit widenings, colour maps, packets
// that carry across rows, row order, alpha and data that ends early.
#include "render/PictureTestUtil.h"
#include "render/QRVDIB.h"
#include "render/QRVTgaImport.h"
#include "support/pictures/PictureWriters.h"

#include "../../fuzz/FuzzMemoryFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the importer on a picture written in memory and keeps the resulting DIB locked for the
// object's life, so that tests can read header, colours and pixels in place. The object owns the
// handle.
struct Tga {
    uint16_t status = 0;
    HGLOBAL dib{};
    const BITMAPINFOHEADER* header = nullptr;
    explicit Tga(const TgaPicture& picture) {
        const std::vector<uint8_t> bytes = WriteTga(picture);
        FuzzMemoryFile file(bytes.data(), bytes.size());
        QRVImportContext context;
        context.path = "test.tga";
        status = readTgaFile(context, file);
        // A refused picture leaves the handle null and so the header null as well. At and Colour
        // follow the header without looking, which is why the tests assert a status of 0 before
        // they call either.
        dib = context.result;
        if (dib)
            header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    }
    ~Tga() {
        if (dib) {
            GlobalUnlock(dib);
            GlobalFree(dib);
        }
    }
    // The stored bytes of pixel (x, y), y counted from the picture's top.
    const uint8_t* At(int x, int y) const {
        // Whole bytes per pixel: 3 for 24 bits, 1 for 8 bits.
        const int bytes = header->biBitCount / 8;
        const uint32_t stride = QRVDIB::Stride(header->biWidth, header->biBitCount);
        // DIB rows are stored bottom row first, so the picture's top row is the last one in
        // memory. In a 3 × 3 picture of 24 bits the stride is 12, and At(2, 1) lies (3 - 1 - 1) *
        // 12 + 2 * 3 = 18 bytes into the pixels.
        return PackedDibBits(header) + size_t(header->biHeight - 1 - y) * stride + size_t(x) * bytes;
    }
    const RGBQUAD& Colour(int i) const {
        // The colour table follows the 40 bytes of the header directly. Only 8-bit results have
        // one here, so the index must stay below 256.
        return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + 40)[i];
    }
};

// Lays 16-bit values out low byte first, as TGA stores them: 0x7FFF becomes FF 7F.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words)
        out.insert(out.end(), {uint8_t(w), uint8_t(w >> 8)});
    return out;
}

// Fills in only what the caller gives. The image type is separate from the depth, so the refusal
// test can also build pairs that do not belong together, such as type 1 with 24 bits.
TgaPicture TrueColour(int width, int height, int depth, std::vector<uint8_t> pixels, int type = 2) {
    TgaPicture p;
    p.type = type;
    p.width = width;
    p.height = height;
    p.depth = depth;
    p.pixels = std::move(pixels);
    return p;
}

// Each row breaks one rule: a side of 1, a side of 32768, a depth that does not go with the image
// type, or an unsupported type. Sides that are too small and sides that are too large have
// different statuses.
TEST(TgaImport, RefusesSidesAndKindsOutsideTheTable) {
    struct Case {
        int type, width, height, depth;
        uint16_t status;
    } cases[] = {
        {2, 1, 5, 24, kImportBadTga},       {2, 5, 1, 24, kImportBadTga}, {2, 32768, 2, 24, kImportTooLarge},
        {2, 2, 32768, 24, kImportTooLarge}, {2, 2, 2, 8, kImportBadTga},  {1, 2, 2, 24, kImportBadTga},
        {3, 2, 2, 16, kImportBadTga},       {2, 2, 2, 12, kImportBadTga}, {4, 2, 2, 8, kImportBadTga},
    };
    for (const Case& c : cases) {
        // The pixel data is left empty. That alone is not an error, as the last test of this group
        // shows, so the status has to come from the header fields.
        Tga tga(TrueColour(c.width, c.height, c.depth, {}, c.type));
        EXPECT_EQ(tga.status, c.status) << c.type << " " << c.width << "x" << c.height << " " << c.depth;
        // A refusal must not hand out a DIB, since a caller that sees an error would not free one.
        EXPECT_EQ(tga.dib, HGLOBAL());
    }
    std::vector<uint8_t> shortHeader = WriteTga(TrueColour(2, 2, 24, {}));
    // A TGA header has 18 bytes. One byte less is a read error and not a bad format, because the
    // fields cannot all be read.
    shortHeader.resize(17);
    FuzzMemoryFile file(shortHeader.data(), shortHeader.size());
    QRVImportContext context;
    context.path = "short.tga";
    EXPECT_EQ(readTgaFile(context, file), kImportReadError);
}

// Blue is in bits 0 to 4, green in 5 to 9 and red in 10 to 14. A full field of 31 must widen to
// 255, not to 31 * 8 = 248. Both depths use the same two-byte words.
TEST(TgaImport, WidensFiveBitChannelsOfSixteenAndFifteenBitPixels) {
    for (int depth : {16, 15}) {
        Tga tga(TrueColour(2, 2, depth, Words({0x7FFF, 0x001F, 0x8000, 0x03E0})));
        ASSERT_EQ(tga.status, 0) << depth;
        EXPECT_EQ(tga.header->biBitCount, 24);
        EXPECT_EQ(tga.header->biClrUsed, 0u);
        // Bottom row first: the first two pixels are the picture's bottom row.
        const uint8_t* white = tga.At(0, 1);
        const uint8_t* blue = tga.At(1, 1);
        const uint8_t* black = tga.At(0, 0);
        const uint8_t* green = tga.At(1, 0);
        EXPECT_EQ(std::vector<uint8_t>(white, white + 3), (std::vector<uint8_t>{255, 255, 255}));
        // DIB pixels are stored blue, green, red, so 0x001F comes out as 255, 0, 0.
        EXPECT_EQ(std::vector<uint8_t>(blue, blue + 3), (std::vector<uint8_t>{255, 0, 0}));
        // 0x8000 sets only the top bit, which belongs to no colour field and must not tint the
        // pixel.
        EXPECT_EQ(std::vector<uint8_t>(black, black + 3), (std::vector<uint8_t>{0, 0, 0}));
        EXPECT_EQ(std::vector<uint8_t>(green, green + 3), (std::vector<uint8_t>{0, 255, 0}));
    }
}

TEST(TgaImport, ColourMapFillsItsEntriesAndLeavesTheRestBlack) {
    TgaPicture p;
    p.type = 1;
    p.width = p.height = 2;
    p.depth = 8;
    p.mapType = 1;
    // The stored entries are numbers 10 to 14, and the pixel values below count from 0, not from
    // the first stored entry.
    p.mapFirst = 10;
    p.mapCount = 5;
    p.mapEntryBits = 24;
    for (int i = 0; i < 5; ++i)
        p.map.insert(p.map.end(), {uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3)});
    p.pixels = {10, 11, 12, 14};
    Tga tga(p);
    ASSERT_EQ(tga.status, 0);
    EXPECT_EQ(tga.header->biBitCount, 8);
    // The table has its full 256 entries although the file stores only five.
    EXPECT_EQ(tga.header->biClrUsed, 256u);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = tga.Colour(i);
        // Entry 10 is the first one stored, with the bytes 1, 2, 3 in the order blue, green, red.
        // That gives i - 9, i - 8 and i - 7.
        if (i >= 10 && i < 15)
            EXPECT_TRUE(c.rgbBlue == i - 9 && c.rgbGreen == i - 8 && c.rgbRed == i - 7 && c.rgbReserved == 0)
                << i;
        else
            EXPECT_TRUE(c.rgbBlue == 0 && c.rgbGreen == 0 && c.rgbRed == 0) << i;
    }
    // Pixels keep the index from the file and are not moved down by the map's first entry. The
    // first pixel in the file is the left one of the bottom row.
    EXPECT_EQ(*tga.At(0, 1), 10);
    EXPECT_EQ(*tga.At(1, 0), 14);

    // Two-byte entries take the 5-bit fields times 8, without widening the low bits.
    p.mapFirst = 0;
    p.mapCount = 2;
    p.mapEntryBits = 15;
    p.map = Words({0x7FFF, 0x001F});
    // The pixels still hold 10 to 14 while the map now has only entries 0 and 1. Indices without a
    // stored entry do not make the import fail.
    Tga narrow(p);
    ASSERT_EQ(narrow.status, 0);
    EXPECT_TRUE(narrow.Colour(0).rgbBlue == 248 && narrow.Colour(0).rgbGreen == 248 &&
                narrow.Colour(0).rgbRed == 248);
    EXPECT_TRUE(narrow.Colour(1).rgbBlue == 248 && narrow.Colour(1).rgbGreen == 0 &&
                narrow.Colour(1).rgbRed == 0);
}

// A map needs at least one entry and must end within 256: 250 + 7 = 257 is one too many. Entries
// of 8 bits are not accepted.
TEST(TgaImport, RefusesMapsOutsideTheTableAndShortMaps) {
    struct Case {
        int first, count, bits;
        // Length of the map actually stored, set apart from the count so that a map can end early:
        // 4 entries of 3 bytes need 12, and the last case stores 11.
        size_t bytes;
        uint16_t status;
    } cases[] = {
        {0, 0, 24, 0, kImportBadTga}, {0, 257, 24, 771, kImportBadTga}, {250, 7, 24, 21, kImportBadTga},
        {0, 4, 8, 4, kImportBadTga},  {0, 4, 24, 11, kImportReadError},
    };
    for (const Case& c : cases) {
        TgaPicture p;
        p.type = 1;
        p.width = p.height = 2;
        p.depth = 8;
        p.mapType = 1;
        p.mapFirst = c.first;
        p.mapCount = c.count;
        p.mapEntryBits = c.bits;
        p.map.assign(c.bytes, 7);
        Tga tga(p);
        EXPECT_EQ(tga.status, c.status) << c.first << " " << c.count << " " << c.bits;
    }
}

// The 4 bytes of the identification text and the 3 * 4 = 12 bytes of the map both come before the
// pixels. If either were not stepped over, the packets would be read from the wrong place.
TEST(TgaImport, GreyPicturesGetTheRampAndSkipAStoredMap) {
    TgaPicture p;
    p.type = 11;
    p.width = p.height = 2;
    p.depth = 8;
    p.id = "grey";
    p.mapType = 1;
    p.mapCount = 3;
    p.mapEntryBits = 32;
    p.map.assign(12, 0xEE);
    p.pixels = {0, 0x80, 0xFF, 0xFF};
    Tga tga(p);
    ASSERT_EQ(tga.status, 0);
    // The table must be the grey ramp, where entry k is k in all three colours. A value of 0xEE
    // would mean that the stored map had been used.
    for (int k : {0, 1, 127, 255})
        EXPECT_TRUE(tga.Colour(k).rgbRed == k && tga.Colour(k).rgbGreen == k && tga.Colour(k).rgbBlue == k);
    EXPECT_EQ(*tga.At(0, 1), 0);
    EXPECT_EQ(*tga.At(1, 1), 0x80);
    EXPECT_EQ(*tga.At(0, 0), 0xFF);
}

TEST(TgaImport, RunPacketCarriesIntoTheNextRow) {
    // 6 wide, top row first: 2 raw pixels, a run of 10 (4 on row 0, 6 on row 1), then a run of 10 of which
    // the last row takes 6 and the rest is dropped.
    TgaPicture p;
    p.type = 9;
    p.width = 6;
    p.height = 3;
    p.depth = 8;
    // This bit says that the top row comes first, so the expected rows below are in file order.
    p.descriptor = 0x20;
    p.mapType = 1;
    p.mapCount = 256;
    p.mapEntryBits = 24;
    p.map.assign(768, 0);
    // The low seven bits of a packet's first byte are its count less one, and the top bit marks a
    // run: 0x01 is two raw pixels and 0x80 | 9 a run of ten. The packets give 2 + 10 + 10 = 22
    // pixels for a picture of 18.
    p.packets = {0x01, 1, 2, 0x80 | 9, 7, 0x80 | 9, 9};
    Tga tga(p);
    ASSERT_EQ(tga.status, 0);
    const int expected[3][6] = {{1, 2, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7}, {9, 9, 9, 9, 9, 9}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(*tga.At(x, y), expected[y][x]) << x << "," << y;
}

TEST(TgaImport, TopFirstAndBottomFirstGiveTheSameDib) {
    // A 3 × 3 picture of distinct 24-bit pixels, raw and run-length encoded, in both row orders.
    std::vector<uint8_t> topDown, bottomUp;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            topDown.insert(topDown.end(), {uint8_t(x * 40), uint8_t(y * 40), uint8_t(x == y ? 200 : 100)});
    // Copies whole rows of 9 bytes in reverse order, with the pixels inside a row unchanged.
    for (int y = 2; y >= 0; --y)
        bottomUp.insert(bottomUp.end(), topDown.begin() + y * 9, topDown.begin() + y * 9 + 9);
    for (int type : {2, 10}) {
        TgaPicture top = TrueColour(3, 3, 24, topDown, type);
        top.descriptor = 0x20;
        Tga a(top), b(TrueColour(3, 3, 24, bottomUp, type));
        ASSERT_EQ(a.status, 0);
        ASSERT_EQ(b.status, 0);
        // 9 pixel bytes per row are rounded up to 12, so 40 + 3 * 12 = 76 bytes are compared. They
        // include the header and the padding, which therefore have to match too.
        const size_t size = 40 + 3 * QRVDIB::Stride(3, 24);
        EXPECT_EQ(std::vector<uint8_t>((const uint8_t*)a.header, (const uint8_t*)a.header + size),
                  std::vector<uint8_t>((const uint8_t*)b.header, (const uint8_t*)b.header + size));
        // Red is 200 only on the diagonal, which together with the blue check below catches a
        // picture that is mirrored in both results alike.
        EXPECT_EQ(a.At(2, 2)[2], 200);
        EXPECT_EQ(a.At(1, 0)[0], 40);
        // Rows of 9 pixel bytes are padded with 3 zero bytes.
        EXPECT_EQ(a.At(2, 1)[3], 0);
    }
}

// The four alpha values differ, and one of them is 0, to show that alpha neither changes nor hides
// the colour. Six bytes cover two pixels, so a fourth byte left in place would shift the second
// one.
TEST(TgaImport, ThirtyTwoBitPixelsDropTheirAlpha) {
    Tga tga(TrueColour(2, 2, 32, {1, 2, 3, 0xFF, 4, 5, 6, 0, 7, 8, 9, 0x80, 10, 11, 12, 0x11}));
    ASSERT_EQ(tga.status, 0);
    EXPECT_EQ(tga.header->biBitCount, 24);
    const uint8_t* p = tga.At(0, 1);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    p = tga.At(0, 0);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{7, 8, 9, 10, 11, 12}));
}

TEST(TgaImport, DataThatEndsEarlyLeavesZeroPixels) {
    for (int type : {2, 10}) {
        // Two of nine distinct pixels of a 3 × 3 picture stored bottom row first.
        TgaPicture p = TrueColour(3, 3, 24, {50, 60, 70, 80, 90, 100}, type);
        Tga tga(p);
        ASSERT_EQ(tga.status, 0) << type;
        // The second stored pixel is at x = 1 of the bottom row and its blue is 80.
        EXPECT_EQ(tga.At(1, 2)[0], 80);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                // Leaves out the two stored pixels, (0, 2) and (1, 2). The other seven must be
                // zero and not whatever the memory held before.
                if (y != 2 || x > 1) {
                    EXPECT_TRUE(tga.At(x, y)[0] == 0 && tga.At(x, y)[1] == 0 && tga.At(x, y)[2] == 0)
                        << type << " " << x << "," << y;
                }
            }
    }
}

} // namespace
