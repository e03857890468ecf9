// FLI and FLC animations from byte-built files: header checks, timing, palettes, each row chunk (cut short
// too), and the ways back to an earlier frame.
#include "media/KXFlic.h"
#include "render/QRVDIB.h"
#include "support/video/FlicWriter.h"

#include <gtest/gtest.h>

using namespace qrvtest;

namespace {

// A literal chunk: each row given whole.
FlicBytes Literal(const std::vector<std::vector<int>>& rows) {
    FlicBytes data;
    for (const auto& row : rows) {
        for (int v : row) {
            data.push_back(uint8_t(v));
        }
    }
    return FlicChunk(16, data);
}

FlicBytes Filled(int width, int height, int value) {
    return Literal(std::vector<std::vector<int>>(size_t(height), std::vector<int>(size_t(width), value)));
}

std::vector<std::vector<int>> Picture(const KXFlic& flic) {
    QRVDIB* image = const_cast<KXFlic&>(flic).GetFrameImage();
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < image->GetHeight(); ++y) {
        rows.emplace_back();
        for (int x = 0; x < image->GetWidth(); ++x) {
            rows.back().push_back(*image->GetPixelAddress(x, y));
        }
    }
    return rows;
}

RGBQUAD Colour(KXFlic& flic, int index) {
    return flic.GetFrameImage()->GetColourTable()[index];
}

// Opens a 5 x 3 FLC whose second frame is the chunk given, over a first frame of 1s; the picture after it.
std::vector<std::vector<int>> AfterChunk(const FlicBytes& chunk, uint16_t width = 5) {
    FlicHeader h;
    h.width = width;
    h.height = 3;
    const FlicBytes file = FlicFile(h, {FlicFrame({Filled(width, 3, 1)}), FlicFrame({chunk})});
    KXFlic flic;
    EXPECT_TRUE(flic.Open(file.data(), uint32_t(file.size())));
    int32_t time = -1;
    EXPECT_TRUE(flic.DecodeFrame(1, time));
    return Picture(flic);
}

TEST(KXFlic, FrameTimesComeFromTheSpeedInMillisecondsOrSeventieths) {
    struct Case {
        bool flc;
        uint32_t speed;
        uint32_t expected;
    } cases[] = {
        {true, 67, 67000}, {false, 5, 71428}, {true, 0, 66666}, {false, 0, 66666}, {false, 0x10005, 71428}};
    for (const Case& c : cases) {
        FlicHeader h;
        h.flc = c.flc;
        h.speed = c.speed;
        h.flags = c.flc ? 3 : 0x1234;
        h.width = 320;
        h.height = 200;
        const FlicBytes file = FlicFile(h, {FlicFrame({})});
        KXFlic flic;
        ASSERT_TRUE(flic.Open(file.data(), uint32_t(file.size()))) << c.speed;
        uint32_t count = 0, time = 0;
        flic.GetTiming(count, time);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(time, c.expected) << (c.flc ? "FLC " : "FLI ") << c.speed;
        EXPECT_EQ(flic.GetFormat()->biWidth, 320);
        EXPECT_EQ(flic.GetFrameImage()->GetBitCount(), 8);
    }
}

TEST(KXFlic, HeadersItCannotPlayAreRefused) {
    FlicHeader magic, depth, flags, noFrames, noWidth, tooHigh;
    magic.magic = 0xAF13;
    depth.depth = 16;
    flags.flags = 0;
    noFrames.frames = 0;
    noWidth.width = 0;
    tooHigh.height = 40000;
    for (const FlicHeader* h : {&magic, &depth, &flags, &noFrames, &noWidth, &tooHigh}) {
        const FlicBytes file = FlicFile(*h, {FlicFrame({})});
        KXFlic flic;
        EXPECT_FALSE(flic.Open(file.data(), uint32_t(file.size())));
        EXPECT_EQ(flic.GetFrameImage(), nullptr);
    }
    const FlicBytes good = FlicFile(FlicHeader{}, {FlicFrame({})});
    KXFlic flic;
    EXPECT_FALSE(flic.Open(good.data(), 127));                       // no whole header
    EXPECT_FALSE(flic.Open(good.data(), uint32_t(good.size() - 1))); // the first frame runs past the end
    FlicBytes badFrame = good;
    badFrame[128 + 4] = 0x00; // not a frame chunk
    EXPECT_FALSE(flic.Open(badFrame.data(), uint32_t(badFrame.size())));
}

TEST(KXFlic, PalettePacketsSetTheColoursTheyNameAndLeaveTheRest) {
    FlicBytes all;
    PutWord(all, 1);
    PutBytes(all, {0, 0});
    for (int i = 0; i < 256; ++i) {
        PutBytes(all, {i, 255 - i, i / 2});
    }
    FlicBytes some;
    PutWord(some, 2);
    PutBytes(some, {10, 2, 1, 2, 3, 4, 5, 6, 5, 1, 7, 8, 9});
    FlicBytes sixtyFour;
    PutWord(sixtyFour, 1);
    PutBytes(sixtyFour, {20, 1, 63, 32, 1});
    const FlicBytes file =
        FlicFile(FlicHeader{}, {FlicFrame({FlicChunk(4, all)}), FlicFrame({FlicChunk(4, some)}),
                                FlicFrame({FlicChunk(11, sixtyFour)})});
    KXFlic flic;
    ASSERT_TRUE(flic.Open(file.data(), uint32_t(file.size())));
    for (int i : {0, 11, 200, 255}) {
        EXPECT_EQ(Colour(flic, i).rgbRed, i);
        EXPECT_EQ(Colour(flic, i).rgbGreen, 255 - i);
        EXPECT_EQ(Colour(flic, i).rgbBlue, i / 2);
    }
    int32_t time = -1;
    ASSERT_TRUE(flic.DecodeFrame(1, time));
    EXPECT_EQ(
        (std::vector<int>{Colour(flic, 10).rgbRed, Colour(flic, 10).rgbGreen, Colour(flic, 10).rgbBlue}),
        (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Colour(flic, 11).rgbBlue, 6);
    EXPECT_EQ(Colour(flic, 17).rgbRed, 7);
    EXPECT_EQ(Colour(flic, 17).rgbBlue, 9);
    EXPECT_EQ(Colour(flic, 12).rgbRed, 12); // untouched
    EXPECT_EQ(Colour(flic, 16).rgbRed, 16);
    ASSERT_TRUE(flic.DecodeFrame(2, time));
    EXPECT_EQ(Colour(flic, 20).rgbRed, 252);
    EXPECT_EQ(Colour(flic, 20).rgbGreen, 128);
    EXPECT_EQ(Colour(flic, 20).rgbBlue, 4);
}

TEST(KXFlic, RowChunksPaintFromTheTopRowDown) {
    using Rows = std::vector<std::vector<int>>;
    // Literal, top row first.
    EXPECT_EQ(AfterChunk(Literal({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}})),
              (Rows{{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}));
    // Black, with no data at all.
    EXPECT_EQ(AfterChunk(FlicChunk(13, {})), (Rows{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}));
    // Byte run: a count byte per row, then runs (+n repeats a byte) and literals (-n copies n bytes).
    FlicBytes run;
    PutBytes(run, {9, 3, 7, 0xFE, 8, 9});    // 7 7 7 8 9
    PutBytes(run, {9, 0xFB, 1, 2, 3, 4, 5}); // 1 2 3 4 5
    PutBytes(run, {9, 10, 6});               // a run past the row's end fills it only
    EXPECT_EQ(AfterChunk(FlicChunk(15, run)), (Rows{{7, 7, 7, 8, 9}, {1, 2, 3, 4, 5}, {6, 6, 6, 6, 6}}));
    // Byte delta: leave 1 row, change 1; skip 1 column, copy 2; skip 0, repeat a byte 2 times.
    FlicBytes delta;
    PutWord(delta, 1);
    PutWord(delta, 1);
    PutBytes(delta, {2, 1, 2, 8, 9, 0, 0xFE, 4});
    EXPECT_EQ(AfterChunk(FlicChunk(12, delta)), (Rows{{1, 1, 1, 1, 1}, {1, 8, 9, 4, 4}, {1, 1, 1, 1, 1}}));
    // Word delta: two rows with packets; a skip word (1 row) and the last-pixel word do not count as rows.
    FlicBytes words;
    PutWord(words, 2);
    PutWord(words, 0xFFFF);            // skip one row
    PutWord(words, 0x8000 | 0x55);     // the last pixel of the row (column 4 of an odd width)
    PutWord(words, 1);                 // one packet
    PutBytes(words, {0, 1, 0xA, 0xB}); // skip 0, one word copied
    PutWord(words, 1);
    PutBytes(words, {1, 0xFF, 0xC, 0xD}); // skip 1, one word repeated once
    EXPECT_EQ(AfterChunk(FlicChunk(7, words)),
              (Rows{{1, 1, 1, 1, 1}, {0xA, 0xB, 1, 1, 0x55}, {1, 0xC, 0xD, 1, 1}}));
}

TEST(KXFlic, RowChunksCutShortPaintWhatTheyHoldAndNothingOutside) {
    using Rows = std::vector<std::vector<int>>;
    // A literal chunk holding one and a half rows: the rest of the second row reads as zeros.
    FlicBytes literal = FlicChunk(16, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(AfterChunk(literal), (Rows{{1, 2, 3, 4, 5}, {6, 7, 0, 0, 0}, {1, 1, 1, 1, 1}}));
    // Byte run that ends in the middle of a literal.
    FlicBytes run;
    PutBytes(run, {9, 5, 3, 9, 0xFD, 4});
    EXPECT_EQ(AfterChunk(FlicChunk(15, run)), (Rows{{3, 3, 3, 3, 3}, {4, 0, 0, 1, 1}, {1, 1, 1, 1, 1}}));
    // Byte delta that promises more rows and columns than the picture has.
    FlicBytes delta;
    PutWord(delta, 2);
    PutWord(delta, 50);
    PutBytes(delta, {1, 3, 0x7F, 1, 2});
    EXPECT_EQ(AfterChunk(FlicChunk(12, delta)), (Rows{{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 2}}));
    // Word delta cut inside its packet count, and one whose skip leaves the picture.
    FlicBytes words;
    PutWord(words, 3);
    PutWord(words, 1);
    PutBytes(words, {0, 1, 7});
    EXPECT_EQ(AfterChunk(FlicChunk(7, words)), (Rows{{7, 0, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}));
    FlicBytes away;
    PutWord(away, 1);
    PutWord(away, 0xFF00);
    PutWord(away, 1);
    PutBytes(away, {0, 1, 7, 7});
    EXPECT_EQ(AfterChunk(FlicChunk(7, away)), (Rows{{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}));
    // A sub-chunk whose size runs past its frame is read up to the frame's end.
    FlicBytes longChunk = FlicChunk(16, {9, 9, 9});
    longChunk[0] = 200;
    EXPECT_EQ(AfterChunk(longChunk), (Rows{{9, 9, 9, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}));
}

// 100 frames: frame 0 all zeros, frame k sets pixel (0, 0) to k; the ring frame restores frame 0 and marks
// pixel (3, 2), which no other frame touches.
FlicBytes HundredFrames() {
    std::vector<FlicBytes> frames{FlicFrame({Filled(8, 4, 0)})};
    for (int k = 1; k < 100; ++k) {
        FlicBytes delta;
        PutWord(delta, 0);
        PutWord(delta, 1);
        PutBytes(delta, {1, 0, 1, k});
        frames.push_back(FlicFrame({FlicChunk(12, delta)}));
    }
    FlicBytes ring;
    PutWord(ring, 0);
    PutWord(ring, 3);
    PutBytes(ring, {1, 0, 1, 0, 0, 1, 3, 1, 0xEE});
    frames.push_back(FlicFrame({FlicChunk(12, ring)}));
    return FlicFile(FlicHeader{}, frames, true);
}

TEST(KXFlic, GoingBackRestartsFromTheFirstFrameOrRunsThroughTheRingFrameFromTheLastQuarter) {
    const FlicBytes file = HundredFrames();
    KXFlic flic;
    ASSERT_TRUE(flic.Open(file.data(), uint32_t(file.size())));
    uint32_t count = 0, time = 0;
    flic.GetTiming(count, time);
    ASSERT_EQ(count, 100u);
    int32_t t = -1;
    ASSERT_TRUE(flic.DecodeFrame(90, t));
    EXPECT_EQ(Picture(flic)[0][0], 90);
    ASSERT_TRUE(flic.DecodeFrame(2, t)); // from past three quarters: through the ring frame
    EXPECT_EQ(Picture(flic)[0][0], 2);
    EXPECT_EQ(Picture(flic)[2][3], 0xEE);

    KXFlic other;
    ASSERT_TRUE(other.Open(file.data(), uint32_t(file.size())));
    ASSERT_TRUE(other.DecodeFrame(10, t));
    ASSERT_TRUE(other.DecodeFrame(2, t)); // from the first three quarters: from the first frame
    EXPECT_EQ(Picture(other)[0][0], 2);
    EXPECT_EQ(Picture(other)[2][3], 0);
    EXPECT_FALSE(other.DecodeFrame(100, t));
    // Playing on past the last frame wraps to frame 0 through the ring frame.
    ASSERT_TRUE(other.DecodeFrame(99, t));
    ASSERT_TRUE(other.DecodeFrame(0, t));
    EXPECT_EQ(Picture(other)[0][0], 0);
    EXPECT_EQ(Picture(other)[2][3], 0xEE);
}

TEST(KXFlic, AFliGoesOnAfterItsFirstFrameAndAFileWithoutRingFrameRestarts) {
    FlicHeader h;
    h.flc = false;
    h.flags = 0;
    std::vector<FlicBytes> frames{FlicFrame({Filled(8, 4, 5)})};
    for (int k = 1; k < 4; ++k) {
        FlicBytes delta;
        PutWord(delta, 0);
        PutWord(delta, 1);
        PutBytes(delta, {1, 0, 1, k});
        frames.push_back(FlicFrame({FlicChunk(12, delta)}));
    }
    const FlicBytes file = FlicFile(h, frames);
    KXFlic flic;
    ASSERT_TRUE(flic.Open(file.data(), uint32_t(file.size())));
    int32_t t = -1;
    ASSERT_TRUE(flic.DecodeFrame(3, t));
    EXPECT_EQ(Picture(flic)[0][0], 3);
    ASSERT_TRUE(flic.DecodeFrame(1, t));
    EXPECT_EQ(Picture(flic)[0][0], 1);
    EXPECT_EQ(Picture(flic)[0][1], 5);
}

} // namespace

namespace {

TEST(KXFlic, AWrittenAnimationPlaysBackItsPicturesAndWrapsToTheFirst) {
    const uint16_t width = 37, height = 5;
    std::vector<std::vector<uint8_t>> pictures;
    for (int k = 0; k < 6; ++k) {
        std::vector<uint8_t> p(size_t(width) * height);
        for (size_t i = 0; i < p.size(); ++i) {
            p[i] = uint8_t((i % width) < 20 ? k : (i * 7 + size_t(k)) % 251);
        }
        pictures.push_back(p);
    }
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 256; ++i) {
        rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)});
    }
    const FlicBytes file = WriteFlc(width, height, 40, rgb, pictures);
    KXFlic flic;
    ASSERT_TRUE(flic.Open(file.data(), uint32_t(file.size())));
    uint32_t count = 0, time = 0;
    flic.GetTiming(count, time);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(time, 40000u);
    EXPECT_EQ(Colour(flic, 200).rgbBlue, 55);
    int32_t t = -1;
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 0u, 3u, 1u}) {
        ASSERT_TRUE(flic.DecodeFrame(n, t));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(*flic.GetFrameImage()->GetPixelAddress(x, y), pictures[n][size_t(y) * width + size_t(x)])
                    << "frame " << n << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
