// The BMP and PCX importers on files made by the tests' writers: strides, colour counts, run-length
// runs, literals and deltas, bit fields, top-down rows, PCX planes and palettes, and their statuses.
#include "render/PictureTestUtil.h"
#include "render/QRVBmpImport.h"
#include "render/QRVPcxImport.h"
#include "support/pictures/PictureWriters.h"

#include "../../fuzz/FuzzMemoryFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns the imported picture and frees it when the test ends. A copy would free the same handle
// again, so the import helpers fill a Result passed by reference.
struct Result {
    uint16_t status = 0;
    HGLOBAL dib{};
    ~Result() { GlobalFree(dib); }
    // The pointer refers to memory owned by this Result and must not be used after it is gone.
    const BITMAPINFOHEADER* Header() const { return static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib)); }
    ReferenceImage Picture() const { return DrawGlobalDib(dib); }
    // RGB of pixel (x, y) as one number 0xRRGGBB.
    uint32_t At(int x, int y) const {
        const ReferenceImage p = Picture();
        const uint8_t* c = p.Pixel(x, y);
        return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
};

void ImportBmp(const std::vector<uint8_t>& bytes, Result& out) {
    FuzzMemoryFile file(bytes.data(), bytes.size());
    readBmpFile(file, out.dib, out.status);
}

// This importer returns its status and leaves the picture in the context, while the BMP importer
// fills both through references; Result makes the two look alike to the tests.
void ImportPcx(const std::vector<uint8_t>& bytes, Result& out) {
    FuzzMemoryFile file(bytes.data(), bytes.size());
    QRVImportContext context;
    context.path = "test.pcx";
    out.status = readPcxFile(context, file);
    out.dib = context.result;
}

// Entry i is the grey (i, i, i) with a zero fourth byte, so a pixel's index can be read back from
// its colour: index 9 shows as 0x090909.
std::vector<uint8_t> GreyQuads(int count) {
    std::vector<uint8_t> quads;
    for (int i = 0; i < count; ++i)
        quads.insert(quads.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return quads;
}

// Builds a run-length picture from raw code bytes. A count followed by a value is a run; after a
// zero, 1 ends the picture, 2 starts a delta and 3 or more gives a number of literals.
BmpPicture Rle8(int width, int height, std::vector<uint8_t> codes) {
    BmpPicture b;
    b.width = width;
    b.height = height;
    b.bits = 8;
    b.compression = 1;
    b.colours = GreyQuads(256);
    b.pixels = std::move(codes);
    // The size is taken from the member, because codes was moved from on the line above.
    b.sizeImage = uint32_t(b.pixels.size());
    return b;
}

TEST(BmpImport, OneBitRowsUseTheirFourByteStride) {
    BmpPicture b;
    b.width = 33;
    b.height = 2;
    b.bits = 1;
    b.colours = {0, 0, 0, 0, 255, 255, 255, 0};
    // 33 pixels of one bit need 5 bytes, and rounding up to a multiple of four gives 8 per row, 16
    // for both.
    b.pixels.assign(16, 0);
    b.pixels[8 + 4] = 0x80; // top row (stored second), pixel 32
    Result r;
    ImportBmp(WriteBmp(b), r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.At(32, 0), 0xFFFFFFu);
    EXPECT_EQ(r.At(31, 0), 0u);
    b.pixels.resize(15); // one byte short of two 8-byte rows
    Result shortFile;
    ImportBmp(WriteBmp(b), shortFile);
    EXPECT_EQ(shortFile.status, 300);
}

TEST(BmpImport, ColoursUsedBeyondTheDepthReadTheWholeTable) {
    BmpPicture b;
    b.width = b.height = 1;
    b.bits = 8;
    // An eight-bit picture can use 256 colours at most, so a stated 300 is taken as the full
    // table. Index 200 must then show as 0xC8C8C8, and the result's header says 0, which stands
    // for all colours of the depth.
    b.coloursUsed = 300;
    b.colours = GreyQuads(256);
    b.pixels = {200, 0, 0, 0};
    Result r;
    ImportBmp(WriteBmp(b), r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.At(0, 0), 0xC8C8C8u);
    EXPECT_EQ(r.Header()->biClrUsed, 0u);
}

TEST(BmpImport, RunLengthCodes) {
    // Decoding starts in the bottom row, while the coordinates to check count from the top. In a
    // picture of two rows the first codes therefore fill y = 1.
    const struct {
        const char* name;
        BmpPicture picture;
        std::vector<std::pair<int, int>> lit; // pixels (x, y from the top) that hold their value
        std::vector<uint8_t> values;
    } cases[] = {
        // A run of 10 starting 4 pixels before a row's end fills those 4 and 6 of the row above.
        {"run across rows",
         Rle8(8, 2, {4, 1, 10, 9, 0, 1}),
         {{3, 1}, {4, 1}, {7, 1}, {0, 0}, {5, 0}, {6, 0}},
         {1, 9, 9, 9, 9, 0}},
        // Three literals take one byte of padding; the next code follows it.
        {"odd literal",
         Rle8(8, 1, {0, 3, 5, 6, 7, 0, 2, 8, 0, 1}),
         {{0, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
         {5, 7, 8, 8, 0}},
        // A delta of 2 right and 1 up, then a run.
        {"delta", Rle8(4, 2, {0, 2, 2, 1, 1, 3, 0, 1}), {{2, 0}, {1, 0}, {2, 1}}, {3, 0, 0}},
        // A delta past the picture and runs after it write nothing.
        {"delta outside", Rle8(4, 2, {0, 2, 200, 200, 4, 5, 1, 6, 0, 1}), {{0, 0}, {0, 1}}, {0, 0}},
        // A run longer than the pixels left is dropped; the next one still fits.
        {"run too long", Rle8(4, 1, {2, 1, 3, 4, 1, 5}), {{0, 0}, {2, 0}, {3, 0}}, {1, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result r;
        ImportBmp(WriteBmp(c.picture), r);
        ASSERT_EQ(r.status, 0);
        // The importer hands out unpacked pixels, so the header may no longer announce run-length
        // coding.
        EXPECT_EQ(r.Header()->biCompression, 0u);
        for (size_t i = 0; i < c.lit.size(); ++i) {
            const uint8_t v = c.values[i];
            // Multiplying by 0x010101 repeats the index in all three channels, which is the colour
            // GreyQuads gives it.
            EXPECT_EQ(r.At(c.lit[i].first, c.lit[i].second), uint32_t(v) * 0x010101u)
                << "pixel (" << c.lit[i].first << ", " << c.lit[i].second << ")";
        }
    }
}

TEST(BmpImport, RunLengthFourBitsAlternateNibbles) {
    BmpPicture b;
    b.width = 5;
    b.height = 1;
    b.bits = 4;
    b.compression = 2;
    b.colours = GreyQuads(16);
    // The run of 3 with 0x12 gives 1, 2, 1. The three literals take two bytes, already an even
    // number, so no padding byte follows them.
    b.pixels = {3, 0x12, 0, 3, 0x45, 0x60, 0, 1};
    b.sizeImage = uint32_t(b.pixels.size());
    Result r;
    ImportBmp(WriteBmp(b), r);
    ASSERT_EQ(r.status, 0);
    // 1 2 1 then literals 4 5 6 ... only 5 pixels fit, so the literal run ends the decoding.
    EXPECT_EQ(r.At(0, 0), 0x010101u);
    EXPECT_EQ(r.At(1, 0), 0x020202u);
    EXPECT_EQ(r.At(2, 0), 0x010101u);
    // Two pixels are left for three literals, so none of the literals is written and the pixel
    // stays 0.
    EXPECT_EQ(r.At(3, 0), 0u);
}

TEST(BmpImport, TopDownPicturesAreTurnedOver) {
    BmpPicture b;
    b.width = 1;
    // A negative height means that the first stored row is the top one. The import reverses the
    // rows and stores a positive height.
    b.height = -2;
    b.bits = 24;
    // Each row is one pixel of three bytes, in the order blue, green, red, filled up to four.
    b.pixels = {255, 0, 0, 0, 0, 0, 255, 0}; // top row blue, bottom row red
    Result r;
    ImportBmp(WriteBmp(b), r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.Header()->biHeight, 2);
    EXPECT_EQ(r.At(0, 0), 0x0000FFu);
    EXPECT_EQ(r.At(0, 1), 0xFF0000u);
}

TEST(BmpImport, BitFieldsAreApplied) {
    BmpPicture b565;
    b565.width = 2;
    b565.height = 1;
    b565.bits = 16;
    b565.compression = 3;
    // Five bits of red, six of green and five of blue. The word 0xF800 is stored low byte first as
    // 0x00, 0xF8 and gives pure red.
    b565.masks = {0xF800, 0x07E0, 0x001F};
    b565.pixels = {0x00, 0xF8, 0xE0, 0x07}; // red, green
    BmpPicture v4 = b565;
    // The 108-byte header has room for the masks inside it, so this checks that they are found
    // there as well.
    v4.headerSize = 108;
    BmpPicture plain32;
    plain32.width = 1;
    plain32.height = 1;
    plain32.bits = 32;
    plain32.compression = 3;
    // These masks describe the ordinary 32-bit layout, so the picture can stay at 32 bits without
    // its masks. The bytes 0x30, 0x20, 0x10 are blue, green and red and give 0x102030.
    plain32.masks = {0xFF0000, 0xFF00, 0xFF};
    plain32.pixels = {0x30, 0x20, 0x10, 0};
    for (const BmpPicture* b : {&b565, &v4}) {
        Result r;
        ImportBmp(WriteBmp(*b), r);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.Header()->biCompression, 0u);
        EXPECT_EQ(r.At(0, 0), 0xFF0000u);
        EXPECT_EQ(r.At(1, 0), 0x00FF00u);
    }
    Result r;
    ImportBmp(WriteBmp(plain32), r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.Header()->biBitCount, 32);
    EXPECT_EQ(r.Header()->biCompression, 0u);
    EXPECT_EQ(r.At(0, 0), 0x102030u);
}

TEST(BmpImport, RefusesWhatNothingCanDraw) {
    BmpPicture good;
    good.width = good.height = 1;
    good.pixels = {1, 2, 3, 0};
    // Copies the valid picture and applies the change to the copy, so a refusal can be put down to
    // that change and the cases do not affect each other.
    const auto with = [&](auto change) {
        BmpPicture b = good;
        change(b);
        return WriteBmp(b);
    };
    std::vector<uint8_t> notBm = WriteBmp(good);
    notBm[0] = 'X';
    // The status separates two kinds of refusal: 602 for a width or height out of range, 300 for
    // the other malformed or unsupported files. The core header in the last case is accepted with
    // 0.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        uint16_t status;
    } cases[] = {
        {"not BM", notBm, 300},
        {"header size 64", with([](BmpPicture& b) { b.headerSize = 64; }), 300},
        {"2 bits", with([](BmpPicture& b) {
             b.bits = 2;
             // Four colours fit a depth of two bits, so the table gives no other ground for
             // refusal.
             b.colours = GreyQuads(4);
         }),
         300},
        {"embedded JPEG", with([](BmpPicture& b) { b.compression = 4; }), 300},
        {"RLE8 at 24 bits", with([](BmpPicture& b) { b.compression = 1; }), 300},
        {"RLE top-down", WriteBmp([] {
             // The codes are a run of two and the end of the picture, which is well formed; the
             // negative height is what makes the file unacceptable.
             BmpPicture b = Rle8(2, 2, {2, 1, 0, 1});
             b.height = -2;
             return b;
         }()),
         300},
        {"RLE size past the file", WriteBmp([] {
             BmpPicture b = Rle8(2, 2, {2, 1, 0, 1});
             // The code bytes number only four and the whole file is shorter than 5000 bytes, so
             // the stated size cannot be met.
             b.sizeImage = 5000;
             return b;
         }()),
         300},
        {"width 32769", with([](BmpPicture& b) { b.width = 32769; }), 602},
        {"the most negative height", with([](BmpPicture& b) { b.height = INT32_MIN; }), 602},
        {"width 0", with([](BmpPicture& b) { b.width = 0; }), 300},
        {"core header", with([](BmpPicture& b) { b.headerSize = 12; }), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result r;
        ImportBmp(c.file, r);
        EXPECT_EQ(r.status, c.status);
        // A picture is handed out exactly when the status is 0; a refused file leaves no handle
        // behind.
        EXPECT_EQ(bool(r.dib), c.status == 0);
    }
}

// Makes a black picture whose lines each hold the planes one after another, so byte b of plane k
// lies at k * PcxBytesPerLine + b.
PcxPicture Pcx(int width, int height, int bitsPerPlane, int planes) {
    PcxPicture p;
    p.width = width;
    p.height = height;
    p.bitsPerPlane = bitsPerPlane;
    p.planes = planes;
    p.lines.assign(height, std::vector<uint8_t>(size_t(PcxBytesPerLine(p)) * planes, 0));
    return p;
}

TEST(PcxImport, PlanesBecomeTheirDepth) {
    // 4 planes of 1 bit: pixel 0 has index 0b0101 = 5, pixel 1 index 0b1000 = 8.
    PcxPicture four = Pcx(2, 1, 1, 4);
    const int line = PcxBytesPerLine(four);
    // Plane k supplies bit k of the index, and the highest bit of a byte is the leftmost pixel.
    // Pixel 0 is set in planes 0 and 2, pixel 1 in plane 3.
    four.lines[0][0] = 0x80;
    four.lines[0][2 * line] = 0x80;
    four.lines[0][3 * line] = 0x40;
    for (int i = 0; i < 16; ++i) {
        // Red is 16 times the index while green and blue are constant, so index 5 must show as
        // 0x500102 and a swapped channel would be noticed.
        four.headerPalette[3 * i] = uint8_t(i * 16);
        four.headerPalette[3 * i + 1] = 1;
        four.headerPalette[3 * i + 2] = 2;
    }
    Result r4;
    ImportPcx(WritePcx(four), r4);
    ASSERT_EQ(r4.status, 0);
    EXPECT_EQ(r4.Header()->biBitCount, 4);
    EXPECT_EQ(r4.At(0, 0), 0x500102u);
    EXPECT_EQ(r4.At(1, 0), 0x800102u);

    PcxPicture rgb = Pcx(2, 2, 8, 3);
    // Two bytes of red, two of green, two of blue: pixel 0 takes 10, 20 and 30, which is 0x0A141E.
    // The first line stays zero, so the test also shows that rows are not exchanged.
    rgb.lines[1] = {10, 11, 20, 21, 30, 31};
    Result r24;
    ImportPcx(WritePcx(rgb), r24);
    ASSERT_EQ(r24.status, 0);
    EXPECT_EQ(r24.Header()->biBitCount, 24);
    EXPECT_EQ(r24.At(0, 1), 0x0A141Eu);
    EXPECT_EQ(r24.At(1, 1), 0x0B151Fu);
    EXPECT_EQ(r24.At(0, 0), 0u);
}

TEST(PcxImport, VersionThreeUsesTheBuiltInPalette) {
    PcxPicture p = Pcx(2, 1, 1, 4);
    // The header palette is left unset here. With version 3 the colours have to come from the
    // importer's own table, where index 1 is a red and index 4 a blue.
    p.version = 3;
    const int line = PcxBytesPerLine(p);
    p.lines[0][0] = 0x80;        // pixel 0: index 1
    p.lines[0][2 * line] = 0x40; // pixel 1: index 4
    Result r;
    ImportPcx(WritePcx(p), r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.At(0, 0), 0xBF0000u);
    EXPECT_EQ(r.At(1, 0), 0x0000BFu);
}

TEST(PcxImport, EightBitsTakeThePaletteAtTheEnd) {
    PcxPicture p = Pcx(3, 1, 8, 1);
    // The line has a fourth byte because its length is kept even; that byte lies outside the three
    // pixels.
    p.lines[0] = {0, 200, 255, 0};
    p.endPalette.assign(768, 0);
    // A palette entry takes three bytes in the order red, green, blue. Entry 200 sets red and blue
    // and entry 255 only green, so a wrong offset or order changes the colours.
    p.endPalette[3 * 200] = 0x12;
    p.endPalette[3 * 200 + 2] = 0x34;
    p.endPalette[3 * 255 + 1] = 0x56;
    Result r;
    ImportPcx(WritePcx(p), r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.At(1, 0), 0x120034u);
    EXPECT_EQ(r.At(2, 0), 0x005600u);
}

TEST(PcxImport, TwoBitPixelsBecomeNibbles) {
    PcxPicture p = Pcx(4, 1, 2, 1);
    // 0x1B is 00 01 10 11 in binary, which gives the four indices from left to right. They are
    // widened to four bits for the result.
    p.lines[0] = {0x1B, 0}; // 0 1 2 3
    for (int i = 0; i < 4; ++i)
        p.headerPalette[3 * i] = uint8_t(0x40 * i);
    Result r;
    ImportPcx(WritePcx(p), r);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.Header()->biBitCount, 4);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(r.At(x, 0), uint32_t(0x40 * x) << 16);
}

TEST(PcxImport, ShortScanLinesAreZeroFilledAndStatusesHold) {
    PcxPicture narrow = Pcx(16, 1, 8, 1);
    // The file states two bytes per line for 16 pixels, so the importer has to supply zeros for
    // the other 14.
    narrow.bytesPerLine = 2;
    narrow.lines[0] = {7, 7};
    narrow.endPalette.assign(768, 0xFF);
    Result r;
    ImportPcx(WritePcx(narrow), r);
    ASSERT_EQ(r.status, 0);
    // Every palette entry is white, so drawn colours could not show the difference. The test looks
    // at the stored indices instead.
    const auto* bits = PackedDibBits(r.Header());
    EXPECT_EQ(bits[1], 7);
    EXPECT_EQ(bits[2], 0);

    std::vector<uint8_t> notPcx = WritePcx(Pcx(2, 2, 1, 1));
    // The signature byte of a PCX file is 10.
    notPcx[0] = 11;
    std::vector<uint8_t> zeroWide = WritePcx(Pcx(2, 2, 1, 1));
    // Bytes 8 and 9 hold the right edge, low byte first. 0xFFFE is -2 as a signed number, so the
    // width comes out below 1.
    zeroWide[8] = 0xFE; // x max below x min
    zeroWide[9] = 0xFF;
    std::vector<uint8_t> cut = WritePcx(Pcx(2, 1, 8, 1));
    // The header takes 128 bytes, so two bytes of picture data remain and the palette expected at
    // the end cannot be there.
    cut.resize(130);
    // Status 314 goes with a wrong signature, layout or width below 1, 602 with a width that is
    // too large and 202 with a file that ends too early. The short header case is filled with
    // tens, so its first byte is right and only its length can be refused.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        uint16_t status;
    } cases[] = {
        {"first byte not 10", notPcx, 314},
        {"two planes of 2 bits", WritePcx(Pcx(2, 2, 2, 2)), 314},
        {"width below 1", zeroWide, 314},
        {"width 32768", WritePcx(Pcx(32768, 1, 1, 1)), 602},
        {"short header", std::vector<uint8_t>(100, 10), 202},
        {"8 bits without a palette", cut, 202},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result bad;
        ImportPcx(c.file, bad);
        EXPECT_EQ(bad.status, c.status);
        EXPECT_FALSE(bad.dib);
    }
}

} // namespace
