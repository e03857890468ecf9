// The digital-video device over films written at test time: choosing the device by the file, its source
// and destination rectangles, frames drawn into its window scaled to the destination on the time line,
// frame and millisecond time formats, and its notices.
#include "../winsys/WinsysFixture.h"
#include "platform/WinMM.h"
#include "support/video/FilmWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Frame n's colour: its index in red.
uint32_t ColourOf(int32_t n) {
    // A step of 8 keeps neighbouring frames apart, and the last of the 30 frames has red 232. From
    // frame 32 on the value would pass 255 and the colours would repeat.
    return RGB(n * 8, 0x40, 0x80);
}

class MciVideoTest : public WinsysTest {
protected:
    HWND top;
    HWND child;
    std::string film;
    void SetUp() override {
        WinsysTest::SetUp();
        top = TopLevel(0, 0, 200, 150);
        // The child's offset of (10, 20) has to be added to every point a test reads, because At
        // takes coordinates of the top-level window.
        child = Child(top, 10, 20, 120, 80);
        film = testing::TempDir() + "clip.mov";
        qrvbuild::FilmFields fields;
        fields.colourOf = ColourOf;
        ASSERT_TRUE(qrvbuild::WriteFilm(film, fields)); // 30 frames of 40 x 20 at 15 a second: 2 s
    }
    // Passes no device type, so the device has to be found from the file name. The id is
    // overwritten after a failed open too; callers must look at the result before using it.
    MCIERROR OpenElement(const std::string& path, MCIDEVICEID& device) {
        MCI_OPEN_PARMSA open{};
        open.lpstrElementName = path.c_str();
        const MCIERROR result =
            mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open));
        device = open.wDeviceID;
        return result;
    }
    // The block must be the structure that belongs to the message, since its type is lost in the
    // cast.
    MCIERROR Send(MCIDEVICEID device, UINT message, DWORD flags, void* block) {
        return mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(block));
    }
    COLORREF At(int x, int y) { return harness->Pixel(top, x, y); }
    std::vector<WPARAM> Notices() { return MciNotices(); }
};

TEST_F(MciVideoTest, TheFileChoosesTheDevice) {
    MCIDEVICEID device = 0;
    EXPECT_EQ(OpenElement(film, device), 0u);
    EXPECT_NE(device, 0u);
    const std::string other = testing::TempDir() + "clip.xyz";
    std::ofstream(other) << "not a film";
    // An ending that belongs to no device gives an error, but which one is left open here. The
    // next two use endings of films, so the error tells a missing file from an unreadable one.
    EXPECT_NE(OpenElement(other, device), 0u);
    EXPECT_EQ(OpenElement(testing::TempDir() + "missing.mpg", device), MCIERR_FILE_NOT_FOUND);
    const std::string broken = testing::TempDir() + "broken.mov";
    std::ofstream(broken) << "not a film";
    EXPECT_EQ(OpenElement(broken, device), MCIERR_INVALID_FILE);
}

TEST_F(MciVideoTest, FramesAreDrawnIntoTheWindowScaledToTheDestinationOnTheTimeLine) {
    MCIDEVICEID device = 0;
    ASSERT_EQ(OpenElement(film, device), 0u);
    MCI_DGV_RECT_PARMS where{};
    ASSERT_EQ(Send(device, MCI_WHERE, MCI_WAIT | MCI_DGV_WHERE_SOURCE, &where), 0u);
    // The source rectangle starts as the whole picture, 40 x 20.
    EXPECT_EQ(where.rc.right, 40);
    EXPECT_EQ(where.rc.bottom, 20);
    MCI_DGV_WINDOW_PARMSA window{};
    window.hWnd = child;
    window.nCmdShow = SW_SHOW;
    ASSERT_EQ(Send(device, MCI_WINDOW, MCI_WAIT | MCI_DGV_WINDOW_HWND | MCI_DGV_WINDOW_STATE, &window), 0u);
    MCI_DGV_RECT_PARMS put{};
    // Twice the film's size each way. With the corner at zero, right and bottom come to the same
    // whether they are read as edges or as width and height.
    put.rc = RECT{0, 0, 80, 40};
    ASSERT_EQ(Send(device, MCI_PUT, MCI_WAIT | MCI_DGV_PUT_DESTINATION, &put), 0u);
    MCI_SET_PARMS set{};
    // Needed for the seek below, whose 400 is meant in milliseconds; a freshly opened film counts
    // in frames.
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    ASSERT_EQ(Send(device, MCI_SET, MCI_WAIT | MCI_SET_TIME_FORMAT, &set), 0u);
    MCI_PLAY_PARMS play{static_cast<DWORD_PTR>(child.id), 0, 0};
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    // Frame 0 fills the child's (0, 0, 80, 40), which lies at (10, 20) in the top-level window.
    EXPECT_EQ(At(11, 21), ColourOf(0));
    // (89, 59) is (79, 39) in the child, the last pixel inside the destination, so the picture
    // must reach its full scaled size.
    EXPECT_EQ(At(89, 59), ColourOf(0));
    // (91, 61) is (81, 41) in the child, just outside the destination, and must not be painted by
    // the film.
    EXPECT_NE(At(91, 61), ColourOf(0));
    harness->Advance(1000);
    Drain();
    // One second at 15 frames a second is frame 15.
    EXPECT_EQ(At(50, 40), ColourOf(15));
    harness->Advance(1000);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    // After the end the last frame, 29, stays on show.
    EXPECT_EQ(At(50, 40), ColourOf(29));
    // A seek shows the frame it reaches.
    MCI_SEEK_PARMS seek{0, 400};
    ASSERT_EQ(Send(device, MCI_SEEK, MCI_WAIT | MCI_TO, &seek), 0u);
    // 400 ms at 15 frames a second is frame 6.
    EXPECT_EQ(At(50, 40), ColourOf(6));
    // The log holds the rectangles.
    const std::vector<std::string> lines = harness->LogLinesOf("mci");
    bool logged = false;
    // Both pieces must stand in the same line, so the rectangle logged under another command does
    // not count.
    for (const std::string& line : lines)
        logged = logged || (line.find("\"command\":2114") != std::string::npos &&
                            line.find("\"rect\":[0,0,80,40]") != std::string::npos);
    EXPECT_TRUE(logged);
}

TEST_F(MciVideoTest, PositionsCountFramesUntilTheTimeFormatIsMilliseconds) {
    MCIDEVICEID device = 0;
    ASSERT_EQ(OpenElement(film, device), 0u);
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_LENGTH;
    ASSERT_EQ(Send(device, MCI_STATUS, MCI_STATUS_ITEM, &status), 0u);
    EXPECT_EQ(status.dwReturn, 30u);
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    ASSERT_EQ(Send(device, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    // The block is used again with its item still set to the length, so only the unit of the
    // answer changes: 30 frames become 2000 ms, give or take one for rounding.
    ASSERT_EQ(Send(device, MCI_STATUS, MCI_STATUS_ITEM, &status), 0u);
    EXPECT_NEAR(double(status.dwReturn), 2000.0, 1.0);
}

TEST_F(MciVideoTest, TheTimeFormatIsFramesOrMillisecondsAndNoDiscFormat) {
    MCIDEVICEID device = 0;
    ASSERT_EQ(OpenElement(film, device), 0u);
    MCI_SET_PARMS set{};
    // The casts give both constants one type, which the braced list needs.
    for (DWORD refused : {DWORD(MCI_FORMAT_MSF), DWORD(MCI_FORMAT_TMSF)}) {
        set.dwTimeFormat = refused;
        EXPECT_EQ(Send(device, MCI_SET, MCI_SET_TIME_FORMAT, &set), MCIERR_BAD_TIME_FORMAT) << refused;
    }
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_TIME_FORMAT;
    ASSERT_EQ(Send(device, MCI_STATUS, MCI_STATUS_ITEM, &status), 0u);
    EXPECT_EQ(status.dwReturn, DWORD(MCI_FORMAT_FRAMES)) << "a refused format leaves the one before";
    // Going to milliseconds first gives the last check its worth: without that step, frames could
    // be reported merely because they were never left.
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    ASSERT_EQ(Send(device, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    set.dwTimeFormat = MCI_FORMAT_FRAMES;
    ASSERT_EQ(Send(device, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    ASSERT_EQ(Send(device, MCI_STATUS, MCI_STATUS_ITEM, &status), 0u);
    EXPECT_EQ(status.dwReturn, DWORD(MCI_FORMAT_FRAMES));
}

TEST_F(MciVideoTest, AFrameGivenInFramesIsTheOneShownAndReportedBack) {
    MCIDEVICEID device = 0;
    ASSERT_EQ(OpenElement(film, device), 0u);
    MCI_DGV_WINDOW_PARMSA window{};
    window.hWnd = child;
    ASSERT_EQ(Send(device, MCI_WINDOW, MCI_WAIT | MCI_DGV_WINDOW_HWND, &window), 0u);
    // 15 frames a second: frame 3 begins at 199.998 ms, so a position kept in whole ms must not fall
    // short of it.
    for (DWORD frame : {1u, 3u, 16u, 29u}) {
        // Names the frame in any failure of this round. Frame 3 is the telling one: its start cut
        // to 199 ms would lie in frame 2, since 199 x 15 / 1000 is 2.985.
        SCOPED_TRACE(frame);
        MCI_SEEK_PARMS seek{0, frame};
        ASSERT_EQ(Send(device, MCI_SEEK, MCI_WAIT | MCI_TO, &seek), 0u);
        MCI_STATUS_PARMS status{};
        status.dwItem = MCI_STATUS_POSITION;
        ASSERT_EQ(Send(device, MCI_STATUS, MCI_STATUS_ITEM, &status), 0u);
        EXPECT_EQ(status.dwReturn, frame);
        // The point is (20, 10) in the child, the middle of a 40 x 20 picture at its own size, as
        // no destination is set here.
        EXPECT_EQ(At(30, 30), ColourOf(int32_t(frame)));
        // A play from the frame starts there.
        MCI_PLAY_PARMS play{0, frame, 0};
        ASSERT_EQ(Send(device, MCI_PLAY, MCI_FROM, &play), 0u);
        // The clock has not moved since the play began, so its first frame is still the one on
        // show, and the pause that follows must report the same position.
        EXPECT_EQ(At(30, 30), ColourOf(int32_t(frame)));
        MCI_GENERIC_PARMS generic{};
        ASSERT_EQ(Send(device, MCI_PAUSE, MCI_WAIT, &generic), 0u);
        ASSERT_EQ(Send(device, MCI_STATUS, MCI_STATUS_ITEM, &status), 0u);
        EXPECT_EQ(status.dwReturn, frame);
    }
}

TEST_F(MciVideoTest, APauseOrASeekAbortsThePlayAndANaturalEndSucceeds) {
    MCIDEVICEID device = 0;
    ASSERT_EQ(OpenElement(film, device), 0u);
    // The child only receives the notices here. The zero in dwFrom is ignored without MCI_FROM, so
    // each play goes on from where the device stands.
    MCI_PLAY_PARMS play{static_cast<DWORD_PTR>(child.id), 0, 0};
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    MCI_GENERIC_PARMS generic{};
    ASSERT_EQ(Send(device, MCI_PAUSE, MCI_WAIT, &generic), 0u);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    // The time format was never set, so 3 is a frame. The play after it has 27 frames left, 1.8
    // seconds, well within the 3000 ms given.
    MCI_SEEK_PARMS seek{0, 3};
    ASSERT_EQ(Send(device, MCI_SEEK, MCI_WAIT | MCI_TO, &seek), 0u);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    harness->Advance(3000);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
}

} // namespace
