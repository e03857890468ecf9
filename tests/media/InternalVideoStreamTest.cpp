// Internal videos as video streams: frame 0 at open, each frame's own time, the timing, the mask.
#include "media/QRVInternalVideoStream.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/ResourceTestApp.h"
#include "support/pictures/PictureWriters.h"

#include <gtest/gtest.h>

namespace {

// Stores small pictures as files, opens them as external resources of the test app and reads them
// back through QRVInternalVideoStream. TwoFrames is the common picture, which a test may alter
// before Resource writes it and returns the identifier that the stream is made from. A stream
// gives its image, timing and mask after Open has succeeded.
class InternalVideoStreamTest : public ::testing::Test {
protected:
    void SetUp() override { m_App.resourceManager = std::make_unique<QRVResourceManager>(); }

    uint32_t Resource(const InternalPicture& picture) {
        // The counter gives each picture of a test its own file, so a later one does not overwrite
        // a resource that is already open.
        const std::string path = ::testing::TempDir() + "/video" + std::to_string(m_Files++) + ".qrvi";
        EXPECT_TRUE(WriteFileBytes(path, WriteInternalPicture(picture)));
        return m_App.resourceManager->OpenExternalResource(
            QRVExternalResourceIdentifier(-1, path.c_str(), 12), 4, 0, 0);
    }

    // Two frames of 3 x 1: 1 2 3, then its middle pixel 9 (with a time of its own, 50 ms).
    static InternalPicture TwoFrames() {
        InternalPicture p;
        p.width = 3;
        p.height = 1;
        // 256 grey colours of four bytes each.
        for (int i = 0; i < 256; ++i) {
            p.colours.insert(p.colours.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        }
        InternalRect all;
        all.right = 3;
        all.bottom = 1;
        all.data = {1, 2, 3};
        // Covers column 1 alone, since right is exclusive. Frame 1 is therefore complete only on
        // top of frame 0: 1 2 3 becomes 1 9 3.
        InternalRect middle;
        middle.left = 1;
        middle.right = 2;
        middle.bottom = 1;
        middle.data = {9};
        p.frames.resize(2);
        p.frames[0].rects = {all};
        p.frames[1].rects = {middle};
        p.frames[1].frameTime = 50000;
        return p;
    }

    // Reads the top row, one byte a pixel, as colour indexes.
    static std::vector<int> Pixels(QRVDIB* image) {
        std::vector<int> row;
        for (int x = 0; x < image->GetWidth(); ++x) {
            row.push_back(*image->GetPixelAddress(x, 0));
        }
        return row;
    }

    ResourceTestApp m_App;
    int m_Files = 0;
};

TEST_F(InternalVideoStreamTest, OpensOnFrameZeroAndReportsEachFramesOwnTime) {
    InternalPicture picture = TwoFrames();
    picture.frameTime = 100000;
    QRVInternalVideoStream stream(Resource(picture), QRVInternalImageDecoder::kNoKey);
    ASSERT_TRUE(stream.Open());
    // Open alone has decoded frame 0; no DecodeFrame came before.
    EXPECT_EQ(Pixels(stream.GetFrameImage()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(stream.GetFormat()->biWidth, 3);
    EXPECT_EQ(stream.GetFrameMask(), nullptr);
    uint32_t count = 0, time = 0;
    stream.GetTiming(count, time);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(time, 100000u);
    int32_t own = -1;
    ASSERT_TRUE(stream.DecodeFrame(1, own));
    // The frame's 50000 microseconds are given in milliseconds.
    EXPECT_EQ(own, 50);
    EXPECT_EQ(Pixels(stream.GetFrameImage()), (std::vector<int>{1, 9, 3}));
    // Set to a value that is neither result, so the -1 below must have been written by
    // DecodeFrame. It means that frame 0 has no time of its own.
    own = 7;
    ASSERT_TRUE(stream.DecodeFrame(0, own));
    EXPECT_EQ(own, -1);
    // Two frames have the indexes 0 and 1.
    EXPECT_FALSE(stream.DecodeFrame(2, own));
}

TEST_F(InternalVideoStreamTest, AFrameTimeOfZeroIsAFifteenthOfASecondAndAKeyGivesAMask) {
    QRVInternalVideoStream stream(Resource(TwoFrames()), 0x01000000 | 2);
    ASSERT_TRUE(stream.Open());
    uint32_t count = 0, time = 0;
    stream.GetTiming(count, time);
    // 1000000 / 15 microseconds, rounded down.
    EXPECT_EQ(time, 66666u);
    ASSERT_NE(stream.GetFrameMask(), nullptr);
    EXPECT_EQ(stream.GetFrameMask()->GetWidth(), 3);
}

TEST_F(InternalVideoStreamTest, AnItemWithoutFramesOrUnreadableIsRefused) {
    InternalPicture none = TwoFrames();
    none.frames.clear();
    QRVInternalVideoStream empty(Resource(none), QRVInternalImageDecoder::kNoKey);
    EXPECT_FALSE(empty.Open());
    EXPECT_EQ(empty.GetFrameImage(), nullptr);
    // An identifier that did not come from the resource manager.
    QRVInternalVideoStream missing(12345, QRVInternalImageDecoder::kNoKey);
    EXPECT_FALSE(missing.Open());
}

} // namespace
