// A device video on SDL under X11 (run under Xvfb): the frames the device draws into the video's child
// window show on the X screen where that window lies, they move on with the film, and the play ends.
#include "media/QRVVideo.h"
#include "model/QRVPageInstance.h"
#include "platform/WinUser.h"
#include "platform/backends/sdl/SdlBackend.h"
#include "platform/winsys/WindowSystem.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/builder/VideoWriters.h"
#include "support/player/LoadedPlayerApp.h"
#include "support/video/FilmWriter.h"

#include "services/RunMessagesUntil.h"
#include "services/XScreenPixel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Frame n of the film: its index in red over fixed green and blue.
COLORREF ColourOf(int32_t n) {
    return RGB(n * 8, 0x40, 0x80);
}

// The frame whose colour a pixel has; -1 for any other colour.
int32_t FrameOfColour(COLORREF colour) {
    const int32_t red = GetRValue(colour);
    return GetGValue(colour) == 0x40 && GetBValue(colour) == 0x80 && red % 8 == 0 ? red / 8 : -1;
}

class VideoApp : public LoadedPlayerApp {
public:
    void Tick() { OnTimerTick(timeGetTime()); }
};

class VideoSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenXScreen()) << "needs a display (Xvfb)";
        ResetWindowSystem(CreateSdlBackend(KBackendConfig()), KScreenInfo());
        m_directory = fs::path(::testing::TempDir()) / "qrv_video_sdl";
        fs::create_directories(m_directory);
    }
    void TearDown() override {
        m_app.reset();
        CloseXScreen();
    }

    // A page of 300 x 200 whose video at (20, 20, 260, 140) plays a 40 x 20 film of 30 frames at 15 a second
    // through the device, stretched over its rectangle, as soon as it is shown.
    QRVVideo* ShowDeviceVideo() {
        qrvbuild::FilmFields film;
        film.colourOf = ColourOf;
        EXPECT_TRUE(qrvbuild::WriteFilm((m_directory / "clip.mov").string(), film));
        qrvbuild::PublicationBuilder builder;
        qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(builder.Root(), 24);
        qrvbuild::PublicationPropertiesFields properties;
        properties.width = 300;
        properties.height = 200;
        qrvbuild::AddPublicationProperties(publication, properties,
                                           qrvbuild::PublicationPropertiesData(properties));
        qrvbuild::FolderBuilder& chapter = qrvbuild::AddChapter(
            publication, 1, qrvbuild::ChapterPropertiesData(qrvbuild::ChapterPropertiesFields()), {});
        qrvbuild::PageFields page;
        page.right = 300;
        page.bottom = 200;
        qrvbuild::VideoObjectFields video;
        video.flags = QRVVideo::kUseDevice | QRVVideo::kFitStretched | QRVVideo::kPlayWhenShown;
        video.resource = {"clip.mov", 1, 6};
        video.hotSpot.graphical.left = 20;
        video.hotSpot.graphical.top = 20;
        video.hotSpot.graphical.right = 260;
        video.hotSpot.graphical.bottom = 140;
        qrvbuild::AddVideo(qrvbuild::AddPage(chapter, 1, qrvbuild::PageData(page)), 1, video);
        const std::string path = (m_directory / "video.qrv").string();
        EXPECT_TRUE(builder.WriteFile(path));
        m_app = std::make_unique<VideoApp>();
        EXPECT_TRUE(m_app->LoadWithMedia(path));
        EXPECT_EQ(m_app->Goto(1), 1);
        QRVVideo* found = nullptr;
        m_app->GetViews().front()->GetPageInstance()->ForEachObject(
            [&](QRVObject& object) { found = found ? found : dynamic_cast<QRVVideo*>(&object); });
        return found;
    }
    // The frame shown on the X screen at the middle of the child window; -1 when it shows none.
    int32_t FrameOnScreen(const QRVVideo& video) {
        RECT r;
        GetWindowRect(video.GetChildWindow(), &r);
        return FrameOfColour(XScreenPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // Runs the player's messages and ticks until the test holds, for at most 20 s.
    bool RunUntil(const std::function<bool()>& holds) {
        return RunMessagesUntil([this] { m_app->Tick(); }, holds);
    }

    fs::path m_directory;
    std::unique_ptr<VideoApp> m_app;
};

TEST_F(VideoSdlTest, TheDevicesFramesShowOnTheScreenOverTheVideoAndMoveOn) {
    QRVVideo* video = ShowDeviceVideo();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->IsOpen());
    ASSERT_TRUE(video->GetChildWindow());
    int32_t first = -1;
    ASSERT_TRUE(RunUntil([&] { return (first = FrameOnScreen(*video)) >= 0; }))
        << "a frame of the film shows";
    EXPECT_TRUE(RunUntil([&] { return FrameOnScreen(*video) > first; }))
        << "later frames follow frame " << first;
    EXPECT_TRUE(RunUntil([&] { return !video->IsPlaying(); })) << "the play ends";
    // The X server may show the last present a moment after the notice came.
    EXPECT_TRUE(RunUntil([&] { return FrameOnScreen(*video) == 29; })) << "the last frame stays";
}

} // namespace
