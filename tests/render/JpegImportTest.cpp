// The JPEG importer on files made by libjpeg's encoder, checked against libjpeg's own decoding of them:
// grey, colour and CMYK pictures, bytes before the image, Macintosh pictures of several bands, padding,
// and damaged files; libjpeg's messages go to the event log.
#include "platform/winsys/EventLog.h"
#include "render/KXImageLoader.h"
#include "render/PictureTestUtil.h"
#include "render/QRVDIB.h"
#include "render/QRVJpegImport.h"
#include "support/pictures/JpegFiles.h"
#include "support/pictures/PictureWriters.h"

#include "../../fuzz/FuzzMemoryFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Imports the bytes on construction and owns the resulting DIB until destruction. After a failed
// import dib and header are null, so a test must check status before it uses header, Stride, Row
// or Colours.
struct Jpeg {
    uint16_t status = 0;
    HGLOBAL dib{};
    const BITMAPINFOHEADER* header = nullptr;
    explicit Jpeg(const std::vector<uint8_t>& bytes) {
        FuzzMemoryFile file(bytes.data(), bytes.size());
        QRVImportContext context;
        // The error lines in the event log name this path; the test of damaged files searches for
        // it.
        context.path = "test.jpg";
        status = readJpegFile(context, file);
        dib = context.result;
        // The block stays locked for the object's whole life, which keeps header and the addresses
        // from Row and Colours valid until the destructor.
        if (dib)
            header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    }
    ~Jpeg() {
        if (dib) {
            GlobalUnlock(dib);
            GlobalFree(dib);
        }
    }
    // The length of a stored row with its padding to a multiple of four bytes: 3 pixels of 24 bits
    // are 9 bytes, stored as 12.
    uint32_t Stride() const { return QRVDIB::Stride(header->biWidth, header->biBitCount); }
    // Row y counted from the picture's top.
    const uint8_t* Row(int y) const {
        // The DIB is stored bottom-up, so the top row comes last: with a height of 23, y = 0 is
        // stored row 22. This needs a positive biHeight.
        return PackedDibBits(header) + size_t(header->biHeight - 1 - y) * Stride();
    }
    const RGBQUAD* Colours() const {
        // The colour table begins right behind the 40 bytes of the BITMAPINFOHEADER.
        return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + 40);
    }
};

// A picture with smooth areas and edges, so that every channel varies.
JpegPicture Pattern(int width, int height, int components, int quality = 85) {
    JpegPicture p;
    p.width = width;
    p.height = height;
    p.components = components;
    p.quality = quality;
    // Each channel has its own slope, and every second block of 7 × 5 pixels is 90 brighter. At x
    // = 7, y = 0 the first channel is 7 * 3 + 90 = 111 and the second 7 * 4 + 90 = 118. The sum
    // wraps at 256, which makes further sharp edges.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                p.samples.push_back(uint8_t((x * (3 + c) + y * (5 - c) + ((x / 7 + y / 5) % 2) * 90) & 0xFF));
    return p;
}

JpegPicture Flat(int width, int height, std::vector<uint8_t> pixel) {
    JpegPicture p;
    p.width = width;
    p.height = height;
    // The length of the pixel chooses the kind of picture: 1 sample for grey, 3 for colour, 4 for
    // CMYK. With one colour everywhere and quality 100, little is lost in coding, so tests can
    // compare with a tolerance of 2.
    p.components = int(pixel.size());
    p.quality = 100;
    for (int i = 0; i < width * height; ++i)
        p.samples.insert(p.samples.end(), pixel.begin(), pixel.end());
    return p;
}

// Every DIB row equals libjpeg's decoding row, in the DIB's order, with zero padding.
void ExpectRowsOfLibjpeg(const Jpeg& jpeg, const JpegDecoding& reference, int firstRow = 0) {
    // The reference rows have no padding, while the DIB's rows are Stride bytes apart, so only
    // this many bytes are compared and the rest of the row is checked for zeros.
    const size_t rowBytes = size_t(reference.width) * reference.components;
    for (int y = 0; y < reference.height; ++y) {
        const uint8_t* row = jpeg.Row(firstRow + y);
        ASSERT_EQ(std::memcmp(row, reference.samples.data() + y * rowBytes, rowBytes), 0) << "row " << y;
        for (size_t i = rowBytes; i < jpeg.Stride(); ++i)
            ASSERT_EQ(row[i], 0) << "padding of row " << y;
    }
}

TEST(JpegImport, GreyAndColourPicturesEqualLibjpegsDecoding) {
    for (bool progressive : {false, true}) {
        JpegPicture grey = Pattern(37, 23, 1);
        grey.progressive = progressive;
        const std::vector<uint8_t> greyFile = WriteJpeg(grey);
        Jpeg g(greyFile);
        ASSERT_EQ(g.status, 0);
        EXPECT_EQ(g.header->biBitCount, 8);
        EXPECT_EQ(g.header->biClrUsed, 256u);
        EXPECT_EQ(g.header->biWidth, 37);
        EXPECT_EQ(g.header->biHeight, 23);
        // The table maps each index to the same grey, so a decoded grey sample can be stored as
        // the pixel unchanged.
        for (int k : {0, 1, 128, 255})
            EXPECT_TRUE(g.Colours()[k].rgbRed == k && g.Colours()[k].rgbGreen == k &&
                        g.Colours()[k].rgbBlue == k);
        ExpectRowsOfLibjpeg(g, DecodeJpegWithLibjpeg(greyFile));

        JpegPicture colour = Pattern(41, 19, 3);
        colour.progressive = progressive;
        const std::vector<uint8_t> colourFile = WriteJpeg(colour);
        Jpeg c(colourFile);
        ASSERT_EQ(c.status, 0);
        EXPECT_EQ(c.header->biBitCount, 24);
        EXPECT_EQ(c.header->biClrUsed, 0u);
        ExpectRowsOfLibjpeg(c, DecodeJpegWithLibjpeg(colourFile, /*bgr=*/true));
    }
    // Red stays red: libjpeg's red, green, blue are stored as blue, green, red.
    Jpeg red(WriteJpeg(Flat(16, 16, {255, 0, 0})));
    ASSERT_EQ(red.status, 0);
    // Pixel 5 of row 5 starts at byte 15: blue is at offset 0 and red at offset 2.
    EXPECT_LE(red.Row(5)[3 * 5], 2);
    EXPECT_GE(red.Row(5)[3 * 5 + 2], 253);
}

TEST(JpegImport, CmykSamplesBecomeTheColourTheyPrint) {
    // The samples are inverted, so 255 means no ink. Each expected channel is the ink sample plus
    // the black sample minus 255, and not below 0. In the last case red is 255 + 200 - 255 = 200,
    // green is 128 + 200 - 255 = 73, and blue would be -55 and becomes 0.
    const struct {
        std::vector<uint8_t> cmyk;
        int blue, green, red;
    } cases[] = {{{255, 255, 255, 255}, 255, 255, 255},
                 {{0, 0, 0, 255}, 0, 0, 0},
                 {{0, 0, 0, 0}, 0, 0, 0},
                 {{255, 128, 0, 200}, 0, 73, 200}};
    for (const auto& c : cases) {
        Jpeg jpeg(WriteJpeg(Flat(8, 8, c.cmyk)));
        ASSERT_EQ(jpeg.status, 0);
        EXPECT_EQ(jpeg.header->biBitCount, 24);
        const uint8_t* p = jpeg.Row(3) + 3 * 3;
        EXPECT_NEAR(p[0], c.blue, 2) << int(c.cmyk[0]) << " " << int(c.cmyk[3]);
        EXPECT_NEAR(p[1], c.green, 2);
        EXPECT_NEAR(p[2], c.red, 2);
    }
}

TEST(JpegImport, SkipsLeadingBytesAndPadsRows) {
    const std::vector<uint8_t> plain = WriteJpeg(Pattern(3, 5, 3));
    // The first FF D8 is followed by 00 and so does not start an image. The two FF bytes stand
    // directly before the real start FF D8 FF, so a search that swallows them together with the
    // next FF would miss it.
    std::vector<uint8_t> prefixed = {0xFF, 0xD8, 0x00, 0x12, 0xFF, 0xFF};
    prefixed.insert(prefixed.end(), plain.begin(), plain.end());
    Jpeg jpeg(prefixed);
    ASSERT_EQ(jpeg.status, 0);
    EXPECT_EQ(jpeg.Stride(), 12u);
    ExpectRowsOfLibjpeg(jpeg, DecodeJpegWithLibjpeg(plain, true));
}

TEST(JpegImport, DamagedFilesFailWith309) {
    const std::vector<uint8_t> good = WriteJpeg(Pattern(16, 16, 3));
    std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
    // This one has a start that looks right, FF D8 FF, with rubbish behind it. The next array has
    // FF D8 followed by 00, and FF D8 again at the very end with nothing behind it, so no image
    // start is found at all.
    std::vector<uint8_t> badMarker = {0x00, 0xFF, 0xD8, 0xFF, 0x01, 0x02, 0x03};
    std::vector<uint8_t> noMarker = {0x00, 0xFF, 0xD8, 0x00, 0xFF, 0xD8};
    std::vector<uint8_t> noFrame = good;
    // The frame header's marker turned into an unknown one.
    for (size_t i = 2; i + 1 < noFrame.size(); ++i)
        if (noFrame[i] == 0xFF && noFrame[i + 1] == 0xC0) {
            noFrame[i + 1] = 0xCF;
            break;
        }
    std::vector<std::string> log;
    SetEventLogCapture([&](const std::string& line) { log.push_back(line); });
    for (const auto* bytes : {&cut, &badMarker, &noMarker, &noFrame}) {
        // Emptied for each file, so that log[0] below is the first message about this one.
        log.clear();
        Jpeg jpeg(*bytes);
        EXPECT_EQ(jpeg.status, kImportBadJpeg) << bytes->size();
        EXPECT_EQ(jpeg.dib, HGLOBAL());
        // Without an image start only the status is checked; a log line is demanded just for the
        // files in which decoding began.
        if (bytes != &noMarker) {
            ASSERT_FALSE(log.empty());
            EXPECT_NE(log[0].find("\"ev\":\"error\""), std::string::npos) << log[0];
            EXPECT_NE(log[0].find("test.jpg"), std::string::npos) << log[0];
        }
    }
    // The capturing lambda writes into the local log, so it is taken out before log goes out of
    // scope here.
    SetEventLogCapture(nullptr);
}

TEST(JpegImport, MacintoshPictureBandsFillItFromTheTop) {
    const std::vector<uint8_t> top = WriteJpeg(Pattern(24, 100, 3)),
                               bottom = WriteJpeg(Flat(24, 100, {0, 0, 255}));
    const JpegDecoding topRows = DecodeJpegWithLibjpeg(top, true),
                       bottomRows = DecodeJpegWithLibjpeg(bottom, true);
    // The two bands of 100 rows add up to exactly the height given to the picture, 200; the second
    // one starts at row 100 from the top.
    Jpeg exact(WriteMacJpegPicture({top, bottom}, 200));
    ASSERT_EQ(exact.status, 0);
    EXPECT_EQ(exact.header->biHeight, 200);
    ExpectRowsOfLibjpeg(exact, topRows);
    ExpectRowsOfLibjpeg(exact, bottomRows, 100);

    Jpeg taller(WriteMacJpegPicture({top, bottom}, 250));
    ASSERT_EQ(taller.status, 0);
    ExpectRowsOfLibjpeg(taller, bottomRows, 100);
    // Rows that no band reaches are zero over the full stride, padding included.
    for (int y = 200; y < 250; ++y)
        for (uint32_t i = 0; i < taller.Stride(); ++i)
            ASSERT_EQ(taller.Row(y)[i], 0) << y;

    // The bands' 200 rows do not fit in 150, and a height of 0 is refused as well. The temporary
    // object frees any result at the end of the statement.
    EXPECT_EQ(Jpeg(WriteMacJpegPicture({top, bottom}, 150)).status, kImportBadJpeg);
    EXPECT_EQ(Jpeg(WriteMacJpegPicture({top, bottom}, 0)).status, kImportBadJpeg);
    // A band of another width.
    EXPECT_EQ(Jpeg(WriteMacJpegPicture({top, WriteJpeg(Flat(16, 100, {1, 2, 3}))}, 200)).status,
              kImportBadJpeg);
    // Without the tag it is a JPEG file: the first image alone.
    std::vector<uint8_t> untagged = WriteMacJpegPicture({top, bottom}, 200);
    // One changed byte spoils the tag. The bytes in front are then skipped as in any JPEG file,
    // and the height is the first band's 100, not 200.
    untagged[689] = 'p';
    Jpeg first(untagged);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.header->biHeight, 100);
}

TEST(JpegImport, MoreThan1024BandsFailWith512) {
    const std::vector<uint8_t> band = WriteJpeg(Flat(8, 1, {1, 2, 3}));
    // Bands of one row, with a picture height equal to their number, keep the height right in both
    // calls, so only the count of 1024 or 1025 decides the result.
    EXPECT_EQ(Jpeg(WriteMacJpegPicture(std::vector<std::vector<uint8_t>>(1024, band), 1024)).status, 0);
    EXPECT_EQ(Jpeg(WriteMacJpegPicture(std::vector<std::vector<uint8_t>>(1025, band), 1025)).status,
              kImportTooManyJpegs);
}

TEST(JpegImport, LoaderReadsJpgFilesByPath) {
    // The capital extension checks that the loader recognises the file type whatever the case of
    // the letters.
    const std::string path = ::testing::TempDir() + "/photo.JPG";
    const std::vector<uint8_t> bytes = WriteJpeg(Pattern(10, 6, 1));
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    KXImageLoader loader;
    ASSERT_EQ(loader.LoadFile(path.c_str()), 1);
    EXPECT_EQ(loader.GetPicture()->biWidth, 10);
    EXPECT_EQ(loader.GetPicture()->biBitCount, 8);
}

} // namespace
