// The video object in device playback: the digital-video device opened over a film beside the
// publication draws into the object's child window placed by the fit mode, and the video's notices of
// cut plays are swallowed once while natural ends replay and end.
#include "VideoTestSupport.h"

#include "events/QRVActionKinds.h"
#include "media/QRVVideo.h"
#include "support/builder/SoundWriters.h"
#include "support/builder/VideoWriters.h"
#include "support/video/FilmWriter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace objecttest {
namespace {

uint32_t ColourOf(int32_t n) {
    return RGB(n * 8, 0x40, 0x80);
}

class VideoDeviceTest : public VideoTest {
protected:
    // The video in device playback of a 40 x 20 film of 30 frames at 15 a second beside the publication.
    void AddDeviceVideo(uint16_t flags, int16_t repeats = 0) {
        qrvbuild::FilmFields film;
        film.colourOf = ColourOf;
        ASSERT_TRUE(qrvbuild::WriteFilm((m_directory / "clip.mov").string(), film));
        qrvbuild::VideoObjectFields fields;
        fields.flags = flags | QRVVideo::kUseDevice;
        fields.repeats = repeats;
        fields.resource.path = "clip.mov";
        AddVideoObject(fields);
    }
    // The child window's rectangle on the page.
    RECT ChildOnPage() {
        RECT rect{};
        GetWindowRect(Video().GetChildWindow(), &rect);
        POINT origin{0, 0};
        ClientToScreen(m_app->View()->GetWindow(), &origin);
        const POINT offset = m_app->View()->GetOffset();
        return RECT{rect.left - origin.x - offset.x, rect.top - origin.y - offset.y,
                    rect.right - origin.x - offset.x, rect.bottom - origin.y - offset.y};
    }
};

struct PlaceRow {
    uint16_t flags;
    RECT child;
    // The destination handed to the device, or none.
    bool put;
    POINT frame;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const PlaceRow& c, std::ostream* out) {
    *out << c.flags << '/' << c.child.left << ',' << c.child.top << ',' << c.child.right << ','
         << c.child.bottom;
}

class VideoPlacementTest : public VideoDeviceTest, public ::testing::WithParamInterface<PlaceRow> {};

INSTANTIATE_TEST_SUITE_P(
    Fits, VideoPlacementTest,
    ::testing::Values(PlaceRow{QRVVideo::kFitNative, {10, 10, 50, 30}, false, {30, 20}},
                      // A device cannot tile: the tiled video is placed as the native one.
                      PlaceRow{QRVVideo::kFitTiled, {10, 10, 50, 30}, false, {30, 20}},
                      PlaceRow{QRVVideo::kFitStretched, {10, 10, 90, 60}, true, {85, 55}},
                      PlaceRow{
                          QRVVideo::kFitStretched | QRVVideo::kKeepAspect, {10, 15, 90, 55}, true, {85, 52}},
                      PlaceRow{QRVVideo::kFitCentred, {30, 25, 70, 45}, true, {50, 35}}));

TEST_P(VideoPlacementTest, TheChildWindowCoversWhatTheFitGivesAndTheDeviceDrawsThere) {
    AddDeviceVideo(GetParam().flags);
    Show();
    ASSERT_TRUE(Video().IsOpen());
    ASSERT_TRUE(Video().GetChildWindow());
    const RECT child = ChildOnPage();
    EXPECT_EQ(child.left, GetParam().child.left);
    EXPECT_EQ(child.top, GetParam().child.top);
    EXPECT_EQ(child.right, GetParam().child.right);
    EXPECT_EQ(child.bottom, GetParam().child.bottom);
    bool put = false;
    for (const std::string& line : m_harness.LogLinesOf("mci"))
        put = put || line.find("\"command\":2114") != std::string::npos;
    EXPECT_EQ(put, GetParam().put);
    Action(QRVVideo::kPlayAction);
    RunWithMessages(20);
    EXPECT_EQ(PagePixel(GetParam().frame.x, GetParam().frame.y), ColourOf(0));
    RunWithMessages(1000);
    // The frame of the device's own position, about a second in.
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_POSITION;
    ASSERT_EQ(mciSendCommandA(Video().GetDeviceId(), MCI_STATUS, MCI_STATUS_ITEM,
                              reinterpret_cast<DWORD_PTR>(&status)),
              0u);
    const int32_t frame = static_cast<int32_t>(status.dwReturn * 1000 / 66666);
    EXPECT_GE(frame, 15);
    EXPECT_EQ(PagePixel(GetParam().frame.x, GetParam().frame.y), ColourOf(frame));
}

TEST_F(VideoDeviceTest, ANaturalEndReplaysWhilePassesAreLeftThenEnds) {
    AddDeviceVideo(QRVVideo::kFitStretched, 1);
    Show();
    Action(QRVVideo::kPlayAction);
    RunWithMessages(2500);
    EXPECT_TRUE(Video().IsPlaying());
    EXPECT_EQ(EndNotices(), 0);
    RunWithMessages(2000);
    EXPECT_FALSE(Video().IsPlaying());
    EXPECT_EQ(EndNotices(), 1);
}

TEST_F(VideoDeviceTest, AfterANaturalEndTheNextPlaysEndStillArrives) {
    AddDeviceVideo(QRVVideo::kFitStretched);
    Show();
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        Action(QRVVideo::kPlayAction, 0, -1);
        RunWithMessages(2200);
        EXPECT_FALSE(Video().IsPlaying());
        EXPECT_EQ(EndNotices(), pass);
    }
}

TEST_F(VideoDeviceTest, APauseOrASeekSwallowsTheOneNoticeItCuts) {
    AddDeviceVideo(QRVVideo::kFitStretched);
    Show();
    Action(QRVVideo::kPlayAction);
    RunWithMessages(500);
    Action(QRVVideo::kStopAction);
    RunWithMessages(100);
    EXPECT_EQ(EndNotices(), 1) << "the stop's own end notice";
    Action(QRVVideo::kPlayAction);
    RunWithMessages(300);
    Action(QRVVideo::kSeekAction, 200, QRVVideo::kSeekFromStart);
    RunWithMessages(100);
    EXPECT_TRUE(Video().IsPlaying()) << "the seek's aborted play is not taken for an end";
    RunWithMessages(2000);
    EXPECT_FALSE(Video().IsPlaying());
    EXPECT_EQ(EndNotices(), 2);
}

TEST_F(VideoDeviceTest, AFileNoDeviceTakesIsReportedAndLeavesTheVideoClosed) {
    qrvbuild::VideoObjectFields fields;
    fields.flags = QRVVideo::kUseDevice;
    fields.resource.path = "clip.xyz";
    std::ofstream((m_directory / "clip.xyz").string()) << "not a film";
    qrvbuild::AddVideo(AddPage(1, kPage), 1, fields);
    Show();
    EXPECT_FALSE(Video().IsOpen());
    EXPECT_EQ(Video().GetChildWindow(), HWND());
}

} // namespace
} // namespace objecttest
