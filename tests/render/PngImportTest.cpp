// The PNG importer on files made by the tests' writer: statuses of broken files, colour tables, sample
// layouts, interlacing, split and cut image data, and the Paeth predictor's ties.
#include "render/PictureTestUtil.h"
#include "render/QRVPngImport.h"
#include "support/pictures/PictureWriters.h"

#include "../../fuzz/FuzzMemoryFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds PNG files in memory, either whole pictures through WritePng or chunk by chunk, runs them
// through readPngFile and looks at the status and the resulting DIB. Import puts both into an
// Imported, which frees the DIB when it goes out of scope; copying one would free the handle
// twice, so it is passed by reference. Tests of pixel values either read the DIB bits directly,
// where the storage matters, or draw the picture and read RGBA. Numbered and ExpectNumbered belong
// together: one writes a pattern computed from the coordinates, the other computes it again.
struct Imported {
    uint16_t status = 0;
    HGLOBAL dib{};
    ~Imported() { GlobalFree(dib); }
    const BITMAPINFOHEADER* Header() const { return static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib)); }
    const RGBQUAD* Colours() const { return reinterpret_cast<const RGBQUAD*>(Header() + 1); }
    ReferenceImage Picture() const { return DrawGlobalDib(dib); }
};

void Import(const std::vector<uint8_t>& bytes, Imported& out) {
    FuzzMemoryFile file(bytes.data(), bytes.size());
    QRVImportContext context;
    context.path = "test.png";
    out.status = readPngFile(context, file);
    out.dib = context.result;
}

uint16_t StatusOf(const std::vector<uint8_t>& bytes) {
    Imported imported;
    Import(bytes, imported);
    // Every status checked through here also checks the rule that a picture is returned exactly
    // when the status is 0.
    EXPECT_EQ(imported.status == 0, bool(imported.dib));
    return imported.status;
}

// Gives the 13 data bytes of a header chunk: width and height with the high byte first (32769
// becomes 0, 0, 128, 1), depth, colour type, and zeros for compression, filter method and no
// interlacing. Nothing is validated, so that tests can write impossible headers.
std::vector<uint8_t> Header(uint32_t width, uint32_t height, int depth, int colourType) {
    std::vector<uint8_t> h;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            h.push_back(uint8_t(v >> shift));
    h.insert(h.end(), {uint8_t(depth), uint8_t(colourType), 0, 0, 0});
    return h;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

PngPicture Grey(uint32_t width, uint32_t height, int depth) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.depth = depth;
    p.colourType = 0;
    // All samples start at 0; tests overwrite the rows they care about. The row length depends on
    // depth and colour type, so both are set before this.
    p.rows.assign(height, std::vector<uint8_t>(PngRowBytes(p, width), 0));
    return p;
}

TEST(PngImport, BrokenFilesGiveTheirStatus) {
    const PngPicture rgb = [] {
        PngPicture p;
        p.width = p.height = 2;
        // Six bytes a row are 2 pixels of three 8-bit samples, which matches the separate header
        // chunk below.
        p.rows.assign(2, std::vector<uint8_t>(6, 7));
        return p;
    }();
    const std::vector<uint8_t> ihdr = PngChunk("IHDR", Header(2, 2, 8, 2));
    const std::vector<uint8_t> idat = PngChunk("IDAT", PngImageData(rgb));
    const std::vector<uint8_t> iend = PngChunk("IEND", {});
    std::vector<uint8_t> badCrc = WritePng(rgb);
    // 8 bytes of signature, 8 of chunk length and type and 13 of data put the first checksum byte
    // at offset 29. The header data itself stays intact, so only the checksum can be the reason
    // for the refusal.
    badCrc[8 + 8 + 13] ^= 1; // the header chunk's checksum
    std::vector<uint8_t> longHeader = Header(2, 2, 8, 2);
    longHeader.push_back(0);
    // The cases separate faults that lie close together. Files that stop too early give 202, even
    // inside the signature, while 8 wrong bytes give 551. A first chunk other than the header
    // gives 555, and a known chunk in the wrong place later gives 552. A palette of 770 bytes is
    // no multiple of 3 and exceeds 256 colours; 6 bytes are 2 colours, so 3 transparency entries
    // are one too many.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        uint16_t status;
    } cases[] = {
        {"5 bytes", {137, 80, 78, 71, 13}, 202},
        {"not the signature", {137, 80, 78, 71, 13, 10, 26, 11}, 551},
        {"width 32769", Join({PngSignature(), PngChunk("IHDR", Header(32769, 1, 1, 0)), iend}), 551},
        {"width 0", Join({PngSignature(), PngChunk("IHDR", Header(0, 1, 1, 0)), iend}), 551},
        {"16-bit palette", Join({PngSignature(), PngChunk("IHDR", Header(2, 2, 16, 3)), iend}), 551},
        {"header of 14 bytes", Join({PngSignature(), PngChunk("IHDR", longHeader), iend}), 553},
        {"palette of 770 bytes",
         Join({PngSignature(), PngChunk("IHDR", Header(2, 2, 8, 3)),
               PngChunk("PLTE", std::vector<uint8_t>(770)), iend}),
         554},
        {"transparency longer than the palette",
         Join({PngSignature(), PngChunk("IHDR", Header(2, 2, 8, 3)),
               PngChunk("PLTE", std::vector<uint8_t>(6)), PngChunk("tRNS", std::vector<uint8_t>(3)), iend}),
         554},
        {"transparency with alpha",
         Join({PngSignature(), PngChunk("IHDR", Header(2, 2, 8, 6)),
               PngChunk("tRNS", std::vector<uint8_t>(6)), iend}),
         551},
        {"image data first", Join({PngSignature(), idat, ihdr, iend}), 555},
        {"end first", Join({PngSignature(), iend}), 555},
        {"second header", Join({PngSignature(), ihdr, idat, ihdr, iend}), 552},
        {"palette after image data",
         Join({PngSignature(), ihdr, idat, PngChunk("PLTE", std::vector<uint8_t>(6)), iend}), 552},
        {"end before image data", Join({PngSignature(), ihdr, iend}), 202},
        {"file ends after the header", Join({PngSignature(), ihdr}), 202},
        {"damaged header checksum", badCrc, 557},
        {"unknown filter",
         Join({PngSignature(), ihdr,
               PngChunk("IDAT",
                        [] {
                            PngPicture p;
                            p.width = p.height = 2;
                            // The rows carry their own filter byte in front: 1 + 6 bytes each. PNG
                            // defines filters 0 to 4, so the 5 of the first row is the first
                            // unknown one.
                            p.rowsFiltered = true;
                            p.rows = {{5, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}};
                            return PngImageData(p);
                        }()),
               iend}),
         556},
        {"valid", WritePng(rgb), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusOf(c.file), c.status);
    }
    // The widest picture there may be.
    EXPECT_EQ(StatusOf(WritePng(Grey(32768, 1, 1))), 0);
}

TEST(PngImport, DamagedImageDataChecksumIsRefused) {
    PngPicture p = Grey(4, 4, 8);
    std::vector<uint8_t> file = WritePng(p);
    // The end chunk has no data and takes 12 bytes: length, type and checksum. The byte just
    // before it belongs to the image data chunk.
    file[file.size() - 12 - 1] ^= 0x40; // the last byte of the image data chunk's checksum
    EXPECT_EQ(StatusOf(file), 557);
}

TEST(PngImport, TwoBitGreyBecomesFourBitsWithItsRamp) {
    PngPicture p = Grey(4, 1, 2);
    p.rows[0] = PackPngSamples({0, 1, 2, 3}, 2);
    Imported imported;
    Import(WritePng(p), imported);
    ASSERT_EQ(imported.status, 0);
    EXPECT_EQ(imported.Header()->biBitCount, 4);
    // Two bits give 4 levels, 255 / 3 = 85 apart. The fifth entry and the last one show that the
    // unused rest of the 16-colour table is black.
    const uint8_t expected[5] = {0, 85, 170, 255, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(imported.Colours()[i].rgbRed, expected[i]);
        EXPECT_EQ(imported.Colours()[i].rgbBlue, expected[i]);
    }
    EXPECT_EQ(imported.Colours()[15].rgbGreen, 0);
    const uint8_t* bits = PackedDibBits(imported.Header());
    // Two pixels share a byte with the left one in the high half: samples 0, 1 give 0x01 and 2, 3
    // give 0x23.
    EXPECT_EQ(bits[0], 0x01);
    EXPECT_EQ(bits[1], 0x23);
}

TEST(PngImport, SixteenBitSamplesKeepTheirFirstByte) {
    PngPicture p;
    p.width = 1;
    p.height = 1;
    p.depth = 16;
    p.colourType = 2;
    // PNG stores 16-bit samples with the high byte first, so the second byte of each pair must not
    // show up in the picture.
    p.rows = {{0x11, 0x99, 0x22, 0x88, 0x33, 0x77}};
    Imported imported;
    Import(WritePng(p), imported);
    ASSERT_EQ(imported.status, 0);
    const uint8_t* bits = PackedDibBits(imported.Header());
    // The DIB holds blue first, so the order is the reverse of the file's.
    EXPECT_EQ(bits[0], 0x33);
    EXPECT_EQ(bits[1], 0x22);
    EXPECT_EQ(bits[2], 0x11);
}

// A grey picture whose pixel (x, y) is 10 × y + x (modulo the depth's range; the high byte at 16 bits).
PngPicture Numbered(uint32_t width, uint32_t height, int depth, bool interlaced) {
    PngPicture p = Grey(width, height, depth);
    p.interlaced = interlaced;
    for (uint32_t y = 0; y < height; ++y) {
        // For example, pixel (1, 1) is 11, which at 2 bits becomes 11 % 4 = 3. At 16 bits pixel
        // (0, 1) is 0x0A7F, so an importer that took the low byte would show 127 instead of 10.
        std::vector<uint32_t> samples;
        for (uint32_t x = 0; x < width; ++x)
            samples.push_back(((10 * y + x) % (1u << std::min(depth, 8))) << (depth == 16 ? 8 : 0) |
                              (depth == 16 ? 0x7F : 0));
        p.rows[y] = PackPngSamples(samples, depth);
    }
    return p;
}

void ExpectNumbered(const Imported& imported, uint32_t width, uint32_t height, int depth) {
    // There is no picture to draw when the import failed, so the helper stops here.
    ASSERT_EQ(imported.status, 0);
    const ReferenceImage picture = imported.Picture();
    // Spreads a sample over 0 to 255: the step is 255 divided by the highest sample, such as 255 /
    // 15 = 17 at 4 bits. At 16 bits only the high byte is left, so its step is 1 as well.
    const int step = depth == 1 ? 255 : depth == 2 ? 85 : depth == 4 ? 17 : 1;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            EXPECT_EQ(picture.Pixel(int(x), int(y))[0], ((10 * y + x) % (1u << std::min(depth, 8))) * step)
                << "pixel (" << x << ", " << y << ")";
}

// A picture of 1 x 2 pixels leaves five of the seven interlace passes empty, and one of 9 x 10
// reaches beyond the first 8 x 8 block. Height is side + 1 so that mixing up width and height
// shows.
TEST(PngImport, InterlacedPicturesOfEverySize) {
    for (int depth : {1, 2, 4, 8, 16})
        for (uint32_t side : {1u, 3u, 9u}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + " side " + std::to_string(side));
            Imported imported;
            Import(WritePng(Numbered(side, side + 1, depth, true)), imported);
            ExpectNumbered(imported, side, side + 1, depth);
        }
}

TEST(PngImport, ImageDataSplitAtEveryOffsetDecodesTheSame) {
    PngPicture p = Numbered(7, 5, 8, false);
    p.filter = 5;
    const size_t streamSize = PngImageData(p).size();
    // From one byte in each chunk up to the whole stream in a single one, so a chunk border falls
    // at every position, also inside the stream's header and its closing checksum.
    for (uint32_t piece = 1; piece <= streamSize; ++piece) {
        SCOPED_TRACE(piece);
        p.idatSize = piece;
        Imported imported;
        Import(WritePng(p), imported);
        ExpectNumbered(imported, 7, 5, 8);
    }
}

TEST(PngImport, DataThatStopsKeepsItsUpperRows) {
    PngPicture p = Numbered(16, 16, 8, false);
    p.level = 0; // stored: the rows lie in the file in order
    std::vector<uint8_t> file = WritePng(p);
    // That is 48 bytes of headers plus 8 rows of 17 bytes, a filter byte and 16 pixels each: 184
    // bytes. The file ends inside the image data chunk, before its checksum, and still has to give
    // status 0.
    file.resize(8 + 25 + 8 + 2 + 5 + 17 * 8); // signature, header chunk, stream and block headers, 8 rows
    Imported imported;
    Import(file, imported);
    ASSERT_EQ(imported.status, 0);
    const ReferenceImage picture = imported.Picture();
    // Row 7 is the last complete one: 10 × 7 + 3 = 73. Pixel (3, 8) would be 83 in the full
    // picture, and 0 shows that rows without data stay black.
    EXPECT_EQ(picture.Pixel(3, 7)[0], 73);
    EXPECT_EQ(picture.Pixel(3, 8)[0], 0);
    EXPECT_EQ(picture.Pixel(15, 15)[0], 0);
}

TEST(PngImport, PaethTiesPickInTheirOrder) {
    // Pixel (1, 1) predicts from left a, up b and upper-left c.
    const struct {
        // The left pixel has only the one above to predict from: 251 + 10 wraps to 5, and 10 + 10
        // is 20. The right pixel adds 1 to its prediction, so 21 means 20 was picked; a tie
        // resolved to c would give 11.
        std::vector<uint8_t> top, raw;
        uint8_t left, right;
    } cases[] = {
        {{10, 20}, {4, 251, 1}, 5, 21}, // a 5, b 20, c 10: pb = pc = 5 < pa: b
        {{10, 5}, {4, 10, 1}, 20, 21},  // a 20, b 5, c 10: pa = pc = 5 < pb: a
    };
    for (const auto& c : cases) {
        PngPicture p = Grey(2, 2, 8);
        p.rowsFiltered = true;
        // The top row uses filter 0 and is stored as it is; the second uses filter 4, Paeth.
        p.rows = {{0, c.top[0], c.top[1]}, c.raw};
        Imported imported;
        Import(WritePng(p), imported);
        ASSERT_EQ(imported.status, 0);
        const ReferenceImage picture = imported.Picture();
        EXPECT_EQ(picture.Pixel(0, 1)[0], c.left);
        EXPECT_EQ(picture.Pixel(1, 1)[0], c.right);
    }
}

TEST(PngImport, PalettePicturesTakeThePaletteChunk) {
    PngPicture p;
    p.width = 3;
    p.height = 1;
    p.depth = 8;
    p.colourType = 3;
    p.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // The indexes run backwards through red, green and blue, so the first pixel must be blue.
    // Using the palette in pixel order, or swapping red and blue, would fail.
    p.rows = {{2, 1, 0}};
    Imported imported;
    Import(WritePng(p), imported);
    ASSERT_EQ(imported.status, 0);
    const ReferenceImage picture = imported.Picture();
    EXPECT_EQ(picture.Pixel(0, 0)[2], 255);
    EXPECT_EQ(picture.Pixel(1, 0)[1], 255);
    EXPECT_EQ(picture.Pixel(2, 0)[0], 255);
}

} // namespace
