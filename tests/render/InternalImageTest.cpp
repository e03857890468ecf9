// The internal chunked picture format, read through the resource manager from items the tests' writer
// makes: header and index checks, raw and run-coded rectangles, deltas between frames, clipping, the mask.
#include "render/QRVInternalImageDecoder.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/ResourceTestApp.h"
#include "support/pictures/PictureWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test builds a picture description with Picture, Raw and Runs, has WriteInternalPicture turn
// it into bytes, stores these through Resource and hands the resulting resource number to a
// decoder. Pixel and Row then read the decoder's frame, so they may be called only after a
// ReadFrame that succeeded.
class InternalImageTest : public ::testing::Test {
protected:
    // Resource goes through this manager, so it has to exist before a test body opens its first
    // item.
    void SetUp() override { m_App.resourceManager = std::make_unique<QRVResourceManager>(); }

    // The item as an outside file of the internal picture kind, opened as a resource.
    uint32_t Resource(const std::vector<uint8_t>& item) {
        // The counter gives each item of one test its own file. It starts at 0 again with every
        // test's new fixture, so names such as item0.qrvi come back from test to test.
        const std::string path = ::testing::TempDir() + "/item" + std::to_string(m_Files++) + ".qrvi";
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function returns a number.
        EXPECT_TRUE(WriteFileBytes(path, item));
        return m_App.resourceManager->OpenExternalResource(
            QRVExternalResourceIdentifier(-1, path.c_str(), 12), 4, 0, 0);
    }
    // An 8-bit picture of width × height with a grey table.
    static InternalPicture Picture(int32_t width, int32_t height, uint16_t bits = 8) {
        InternalPicture p;
        p.width = width;
        p.height = height;
        p.bits = bits;
        // Depths up to 8 bits carry a table of 4-byte entries, 256 entries or 1024 bytes at 8
        // bits; a 24-bit picture gets none. Equal bytes in each entry make grey i the colour of
        // index i.
        if (bits <= 8)
            for (int i = 0; i < (1 << bits); ++i)
                p.colours.insert(p.colours.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        return p;
    }
    // Right and bottom are exclusive, and the data holds the rows from the top down without
    // padding: a rectangle of 3 × 2 pixels at 8 bits takes 6 bytes.
    static InternalRect Raw(int16_t l, int16_t t, int16_t r, int16_t b, std::vector<uint8_t> data) {
        InternalRect rect;
        rect.left = l;
        rect.top = t;
        rect.right = r;
        rect.bottom = b;
        rect.data = std::move(data);
        return rect;
    }
    static InternalRect Runs(int16_t l, int16_t t, int16_t r, int16_t b, std::vector<uint8_t> data) {
        InternalRect rect = Raw(l, t, r, b, std::move(data));
        rect.runCoded = true;
        return rect;
    }
    // The frame bitmap's pixel (x, y from the top), 8 bits.
    static int Pixel(const QRVInternalImageDecoder& decoder, int x, int y) {
        // One byte is one pixel only at 8 bits, so what comes back is the colour index. The 24-bit
        // test reads its bytes through GetPixelAddress itself.
        return *decoder.GetFrame()->GetPixelAddress(x, y);
    }
    static std::vector<int> Row(const QRVInternalImageDecoder& decoder, int y) {
        std::vector<int> row;
        for (int x = 0; x < decoder.GetFrame()->GetWidth(); ++x)
            row.push_back(Pixel(decoder, x, y));
        return row;
    }

    ResourceTestApp m_App;
    int m_Files = 0;
};

TEST_F(InternalImageTest, OpenChecksTheHeaderAndTheIndex) {
    InternalPicture good = Picture(4, 2);
    good.frames.resize(1);
    InternalPicture shortHeader = good;
    // Without a table and at 24 bits the header needs no colours, which leaves the chunk length as
    // the only thing wrong: 47 bytes, one short of the 48 that the header takes.
    shortHeader.colours.clear();
    shortHeader.coloursUsed = 0;
    shortHeader.bits = 24;
    shortHeader.headerChunkLength = 47;
    InternalPicture tooWide = good;
    // 40000 is beyond 32767, the largest coordinate that the 16-bit rectangle sides can express.
    tooWide.width = 40000;
    for (bool whole : {false, true}) {
        QRVInternalImageDecoder decoder(Resource(WriteInternalPicture(good)),
                                        QRVInternalImageDecoder::kNoKey);
        ASSERT_TRUE(decoder.Open(whole));
        EXPECT_EQ(decoder.GetBitmapInfo()->biWidth, 4);
        uint32_t count = 0, time = 0;
        decoder.GetFrameInfo(count, time);
        EXPECT_EQ(count, 1u);
    }
    for (const InternalPicture* bad : {&shortHeader, &tooWide}) {
        QRVInternalImageDecoder decoder(Resource(WriteInternalPicture(*bad)),
                                        QRVInternalImageDecoder::kNoKey);
        EXPECT_FALSE(decoder.Open(true));
        EXPECT_EQ(decoder.GetBitmapInfo(), nullptr);
    }
    std::vector<uint8_t> notItem = WriteInternalPicture(good);
    // Only the fourth byte differs from the item that opened above, so the failure comes from the
    // check of the leading bytes.
    notItem[3] = 'X';
    QRVInternalImageDecoder decoder(Resource(notItem), QRVInternalImageDecoder::kNoKey);
    EXPECT_FALSE(decoder.Open(true));
}

TEST_F(InternalImageTest, IndexLengthIsRoundedDownAndOffsetFlagsIgnored) {
    InternalPicture p = Picture(2, 1);
    p.frames.resize(1);
    // One frame needs two 4-byte offsets, its start and its end, so the index proper is 8 bytes
    // long. Had the 2 extra bytes or the flag moved the frame's place, the pixels 7 and 9 would
    // not be found there.
    p.frames[0].rects = {Raw(0, 0, 2, 1, {7, 9})};
    p.indexLengthExtra = 2; // an index of 10 bytes: 8 are read, and the frames start after them
    p.offsetFlag = true;
    QRVInternalImageDecoder decoder(Resource(WriteInternalPicture(p)), QRVInternalImageDecoder::kNoKey);
    ASSERT_TRUE(decoder.Open(true));
    ASSERT_TRUE(decoder.ReadFrame(0));
    EXPECT_EQ(Row(decoder, 0), (std::vector<int>{7, 9}));
}

TEST_F(InternalImageTest, RunsAcrossRowsAndIndexedColours) {
    const struct {
        const char* name;
        // A run is a 16-bit count, low byte first, then a byte p, p colours and the packed
        // indices. p = 0 means that count literal pixels follow, and p = 1 needs no indices.
        // Indices are taken from the high bits down: with the colours 8 and 9, the bits 1 0 1 1 of
        // 0xB0 give 9 8 9 9. With three colours 0x1C reads 0, 1, 3; index 3 has no colour, so
        // painting stops after two pixels and the run of 6 behind it is not reached.
        std::vector<uint8_t> runs;
        std::vector<int> pixels; // the first 12 of a 4 × 3 rectangle, row by row
    } cases[] = {
        // A fill of 10 pixels fills two rows and half of the third.
        {"fill", {10, 0, 1, 5}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0}},
        {"literals", {3, 0, 0, 1, 2, 3}, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // p = 2: one bit an index; 0b10110000 picks 9 0 9 9.
        {"two colours", {4, 0, 2, 8, 9, 0xB0}, {9, 8, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}},
        // p = 3: two bits an index, crossing into the next byte; the partial byte is skipped.
        {"three colours", {5, 0, 3, 1, 2, 3, 0x18, 0x40, 1, 0, 1, 6}, {1, 2, 3, 1, 2, 6, 0, 0, 0, 0, 0, 0}},
        // p = 255: eight bits an index.
        {"255 colours",
         [] {
             // A count of 2 and 255 colours, where colour i is i + 1. The index bytes 254 and 100
             // therefore come out as 255 and 101.
             std::vector<uint8_t> r{2, 0, 255};
             for (int i = 0; i < 255; ++i)
                 r.push_back(uint8_t(i + 1));
             r.insert(r.end(), {254, 100});
             return r;
         }(),
         {255, 101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // An index past the run's colours ends the rectangle.
        {"index past the colours",
         {4, 0, 3, 1, 2, 3, 0x1C, 1, 0, 1, 6},
         {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InternalPicture p = Picture(4, 3);
        p.frames.resize(1);
        // The rectangle covers the whole frame, so the pixels compared are exactly the
        // rectangle's, and those that no run reaches keep the frame's initial 0.
        p.frames[0].rects = {Runs(0, 0, 4, 3, c.runs)};
        QRVInternalImageDecoder decoder(Resource(WriteInternalPicture(p)), QRVInternalImageDecoder::kNoKey);
        ASSERT_TRUE(decoder.Open(true));
        ASSERT_TRUE(decoder.ReadFrame(0));
        std::vector<int> pixels;
        for (int y = 0; y < 3; ++y)
            for (int v : Row(decoder, y))
                pixels.push_back(v);
        EXPECT_EQ(pixels, c.pixels);
    }
}

TEST_F(InternalImageTest, TwentyFourBitRunsWithColoursAreLiterals) {
    InternalPicture p = Picture(2, 1, 24);
    p.frames.resize(1);
    // Read as colours, the six bytes after p = 2 would be a table of two colours with no indices
    // left. Taken as literals they are two pixels of three bytes, and the second one is 4, 5, 6.
    p.frames[0].rects = {Runs(0, 0, 2, 1, {2, 0, 2, 1, 2, 3, 4, 5, 6})};
    QRVInternalImageDecoder decoder(Resource(WriteInternalPicture(p)), QRVInternalImageDecoder::kNoKey);
    ASSERT_TRUE(decoder.Open(true));
    ASSERT_TRUE(decoder.ReadFrame(0));
    const uint8_t* pixel = decoder.GetFrame()->GetPixelAddress(1, 0);
    EXPECT_EQ(pixel[0], 4);
    EXPECT_EQ(pixel[2], 6);
}

TEST_F(InternalImageTest, FramesAreDeltasAndTheCurrentFrameIsKept) {
    InternalPicture p = Picture(3, 1);
    p.frames.resize(6);
    for (int i = 0; i < 6; ++i)
        p.frames[i].rects = {Raw(int16_t(i % 3), 0, int16_t(i % 3 + 1), 1, {uint8_t(10 + i)})};
    p.frames[4].headerLength = 9; // this frame paints nothing
    // The rectangle spans the full width, so any painting of this frame would show as 1s in the
    // row. ReadFrame(4) still succeeds and makes 4 the current frame.
    p.frames[4].rects = {Raw(0, 0, 3, 1, {1, 1, 1})};
    QRVInternalImageDecoder decoder(Resource(WriteInternalPicture(p)), QRVInternalImageDecoder::kNoKey);
    ASSERT_TRUE(decoder.Open(false));
    ASSERT_TRUE(decoder.ReadFrame(5));
    EXPECT_EQ(Row(decoder, 0), (std::vector<int>{0, 0, 15})); // only frame 5's rectangle, on black
    // Going back neither clears the picture nor replays the frames in between: frame 0 paints its
    // one pixel over what frame 5 left, hence 10, 0, 15.
    ASSERT_TRUE(decoder.ReadFrame(0));
    EXPECT_EQ(Row(decoder, 0), (std::vector<int>{10, 0, 15}));
    ASSERT_TRUE(decoder.ReadFrame(4));
    EXPECT_EQ(decoder.GetCurrentFrame(), 4);
    EXPECT_EQ(Row(decoder, 0), (std::vector<int>{10, 0, 15}));
    EXPECT_TRUE(decoder.ReadFrame(4));
    // An index outside 0 to 5 fails and leaves both the current frame and its number as they were.
    EXPECT_FALSE(decoder.ReadFrame(6));
    EXPECT_FALSE(decoder.ReadFrame(-1));
    EXPECT_EQ(decoder.GetCurrentFrame(), 4);
}

TEST_F(InternalImageTest, RectanglesAreClippedToTheFrame) {
    InternalPicture p = Picture(3, 2);
    p.frames.resize(1);
    // The first rectangle loses its top row 1, 2, 3 and its left column, which leaves 5 and 6 in
    // row 0. The second is 4 × 2 pixels of 9, of which only (2, 1) lies in the frame; clipped
    // pixels still use up their part of the run. The third lies wholly outside and must not make
    // the frame fail.
    p.frames[0].rects = {Raw(-1, -1, 2, 1, {1, 2, 3, 4, 5, 6}), Runs(2, 1, 6, 3, {8, 0, 1, 9}),
                         Raw(100, 100, 102, 101, {7, 7})};
    QRVInternalImageDecoder decoder(Resource(WriteInternalPicture(p)), QRVInternalImageDecoder::kNoKey);
    ASSERT_TRUE(decoder.Open(true));
    ASSERT_TRUE(decoder.ReadFrame(0));
    EXPECT_EQ(Row(decoder, 0), (std::vector<int>{5, 6, 0}));
    EXPECT_EQ(Row(decoder, 1), (std::vector<int>{0, 0, 9}));
}

TEST_F(InternalImageTest, FramesOutsideTheItemFail) {
    InternalPicture p = Picture(2, 1);
    p.frames.resize(2);
    std::vector<uint8_t> item = WriteInternalPicture(p);
    // Frame 1 ends before it starts: its end offset is the index's third entry.
    const size_t index = 8 + 8 + (48 + 1024) + 8;
    // Clearing the two low bytes turns this small offset into 0. Frame 0 uses only the first two
    // entries and stays readable, and Open succeeds because the damage shows only when frame 1 is
    // read.
    item[index + 8] = 0;
    item[index + 9] = 0;
    QRVInternalImageDecoder decoder(Resource(item), QRVInternalImageDecoder::kNoKey);
    ASSERT_TRUE(decoder.Open(true));
    EXPECT_TRUE(decoder.ReadFrame(0));
    EXPECT_FALSE(decoder.ReadFrame(1));
}

TEST_F(InternalImageTest, AKeyRebuildsTheMask) {
    InternalPicture p = Picture(3, 1);
    p.frames.resize(1);
    p.frames[0].rects = {Raw(0, 0, 3, 1, {4, 7, 4})};
    // The high byte 1 marks the key as a palette index, here 4, and not as an RGB colour. Pixels
    // with index 4 get mask bit 0, the others 1.
    QRVInternalImageDecoder decoder(Resource(WriteInternalPicture(p)), 0x01000000u | 4);
    ASSERT_TRUE(decoder.Open(true));
    ASSERT_TRUE(decoder.ReadFrame(0));
    ASSERT_NE(decoder.GetMask(), nullptr);
    int position = 0;
    const auto bit = [&](int x) {
        // The call also stores the pixel's bit position within the byte, so it has to be finished
        // before the shift uses position.
        const uint8_t* byte = decoder.GetMask()->GetPixelAddress(x, 0, &position);
        return (*byte >> position) & 1;
    };
    EXPECT_EQ(bit(0), 0);
    EXPECT_EQ(bit(1), 1);
    EXPECT_EQ(bit(2), 0);
}

} // namespace
