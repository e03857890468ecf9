// The web pane over the real engine on X11 (run under Xvfb): the engine's page lies over the pane and
// shows a local file, goes back, and follows the pane when the view scrolls.
#include "events/QRVActionContext.h"
#include "events/QRVActionKinds.h"
#include "model/QRVPageInstance.h"
#include "platform/WinOle.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "platform/backends/sdl/SdlBackend.h"
#include "platform/winsys/WindowSystem.h"
#include "services/QRVBrowser.h"
#include "support/builder/BrowserWriters.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/player/LoadedPlayerApp.h"

#include "RunMessagesUntil.h"
#include "XInput.h"
#include "XScreenPixel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

class EngineApp : public LoadedPlayerApp {
public:
    void Tick() { OnTimerTick(timeGetTime()); }
};

class WebEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenXScreen() && OpenXInput()) << "needs a display (Xvfb)";
        ResetWindowSystem(CreateSdlBackend(KBackendConfig()), KScreenInfo());
        m_directory = fs::path(::testing::TempDir()) / "qrv_web_engine";
        fs::create_directories(m_directory);
        for (const auto& [name, colour] :
             {std::pair<const char*, const char*>{"red.htm", "#ff0000"}, {"blue.htm", "#0000ff"}})
            std::ofstream(m_directory / name)
                << "<html><body style=\"margin:0;background:" << colour << "\"></body></html>";
        // A red square of 100 pixels in the page's corner, on blue.
        std::ofstream(m_directory / "square.htm")
            << "<html><body style=\"margin:0;background:#0000ff\">"
               "<div style=\"width:100px;height:100px;background:#ff0000\"></div></body></html>";
        // A text field along the top that turns the page red once it holds "ok".
        std::ofstream(m_directory / "field.htm")
            << "<html><body style=\"margin:0;background:#0000ff\"><input style=\"display:block;width:100%;"
               "height:40px;border:0;margin:0\" oninput=\"document.body.style.background = "
               "this.value == 'ok' ? '#ff0000' : '#0000ff'\"></body></html>";
        // The container library, loaded as the player loads it beside itself.
        SetProgramDirectoryForTesting(fs::path(QRV_CONTAINER_LIBRARY).parent_path().string());
        OleInitialize(nullptr);
        m_library = LoadLibraryA(QRV_CONTAINER_LIBRARY);
        ASSERT_TRUE(m_library);
    }
    void TearDown() override {
        m_app.reset();
        FreeLibrary(m_library);
        OleUninitialize();
        SetProgramDirectoryForTesting("");
        CloseXInput();
        CloseXScreen();
    }

    // A page of 400 x the given height, with the pane at (20, 20, 320, 220), in a window of 420 x 340 or
    // in one that covers the whole screen.
    QRVBrowser& Show(int32_t pageHeight, bool fullScreen = false) {
        qrvbuild::PublicationBuilder builder;
        qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(builder.Root(), 24);
        qrvbuild::PublicationPropertiesFields properties;
        properties.width = 420;
        properties.height = 340;
        properties.fullScreen = fullScreen;
        qrvbuild::AddPublicationProperties(publication, properties,
                                           qrvbuild::PublicationPropertiesData(properties));
        // The chapter's size is the page's: the page keeps its size in any window.
        qrvbuild::ChapterPropertiesFields chapterFields;
        chapterFields.width = 400;
        chapterFields.height = pageHeight;
        qrvbuild::FolderBuilder& chapter =
            qrvbuild::AddChapter(publication, 1, qrvbuild::ChapterPropertiesData(chapterFields), {});
        qrvbuild::PageFields page;
        page.right = 400;
        page.bottom = pageHeight;
        qrvbuild::FolderBuilder& pageFolder = qrvbuild::AddPage(chapter, 1, qrvbuild::PageData(page));
        qrvbuild::BrowserPaneFields pane;
        pane.graphical.left = 20;
        pane.graphical.top = 20;
        pane.graphical.right = 320;
        pane.graphical.bottom = 220;
        pane.startAddress = "red.htm";
        pane.addressLocation = 2;
        qrvbuild::AddBrowserPane(pageFolder, 1, pane);
        // A second page, without a pane.
        qrvbuild::AddPage(chapter, 2, qrvbuild::PageData(page));
        const std::string path = (m_directory / "web.qrv").string();
        EXPECT_TRUE(builder.WriteFile(path));
        m_app = std::make_unique<EngineApp>();
        EXPECT_TRUE(m_app->Load(path));
        EXPECT_EQ(m_app->Goto(1), 1);
        QRVBrowser* found = nullptr;
        m_app->GetViews().front()->GetPageInstance()->ForEachObject(
            [&](QRVObject& object) { found = found ? found : dynamic_cast<QRVBrowser*>(&object); });
        EXPECT_NE(found, nullptr);
        return *found;
    }
    void Command(QRVBrowser& pane, uint8_t subCommand, const std::string& address = "") {
        QRVPlayerView& view = *m_app->GetViews().front();
        QRVBrowserAction action;
        action.SetTarget(pane.GetCode());
        action.SetActionCode(QRVBrowser::kBrowserAction);
        action.SetViewCode(view.GetCode());
        action.SetPageCode(view.GetCurrentPageCode());
        action.m_subCommand = subCommand;
        action.m_address = address.c_str();
        action.m_addressLocation = 2;
        QRVActionContext context(m_app.get(), &view, nullptr, nullptr);
        pane.HandleAction(action, context);
    }
    // The colour on the X screen at the middle of the part of the pane above its status bar.
    COLORREF ScreenColourInPane(const QRVBrowser& pane) {
        RECT r;
        GetWindowRect(pane.GetChildWindow(), &r);
        return XScreenPixel((r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3);
    }
    // Runs the player's messages and ticks until the test holds, for at most 20 s.
    bool RunUntil(const std::function<bool()>& holds) {
        return RunMessagesUntil([this] { m_app->Tick(); }, holds);
    }

    fs::path m_directory;
    HMODULE m_library = HMODULE();
    std::unique_ptr<EngineApp> m_app;
};

// The X screen shows the virtual screen at a zoom from an origin: one to one for a window of its own, scaled
// to fit the 1280 x 1024 display of CI's Xvfb (1.25, 32 rows of black above) while a window covers all of
// the 1024 x 768 virtual screen.
struct ScreenMapping {
    const char* name;
    bool fullScreen;
    double zoom;
    int32_t originX, originY;
};

void PrintTo(const ScreenMapping& mapping, std::ostream* out) {
    *out << mapping.name;
}

class WebEnginePlacement : public WebEngineTest, public ::testing::WithParamInterface<ScreenMapping> {};

TEST_P(WebEnginePlacement, TheEngineCoversThePaneAboveItsStatusBarAndNothingElse) {
    const ScreenMapping& mapping = GetParam();
    if (mapping.fullScreen) {
        const int32_t width = XScreenWidth(), height = XScreenHeight();
        if (width != 1280 || height != 1024)
            GTEST_SKIP() << "written for a 1280x1024 display, as CI's Xvfb has; this one is " << width << "x"
                         << height;
    }
    QRVBrowser& pane = Show(300, mapping.fullScreen);
    ASSERT_TRUE(pane.IsAttached());
    // The engine's part of the pane: the pane's width, its height less the status bar.
    RECT control;
    GetWindowRect(pane.GetControlWindow(), &control);
    RECT child;
    GetWindowRect(pane.GetChildWindow(), &child);
    ASSERT_EQ(control.left, child.left);
    ASSERT_EQ(control.top, child.top);
    ASSERT_EQ(control.right - control.left, 300);
    ASSERT_LT(control.bottom - control.top, 200) << "the status bar stays the pane's";
    auto onScreen = [&](int32_t value, int32_t origin) {
        return origin + int32_t(std::lround(value * mapping.zoom));
    };
    const int32_t left = onScreen(control.left, mapping.originX),
                  right = onScreen(control.right, mapping.originX);
    const int32_t top = onScreen(control.top, mapping.originY),
                  bottom = onScreen(control.bottom, mapping.originY);
    // Three pixels in from each corner the page shows; three pixels out of each edge it does not.
    const int32_t in = 3, out = 3;
    const std::vector<std::pair<int32_t, int32_t>> inside = {{left + in, top + in},
                                                             {right - 1 - in, top + in},
                                                             {left + in, bottom - 1 - in},
                                                             {right - 1 - in, bottom - 1 - in}};
    const std::vector<std::pair<int32_t, int32_t>> outside = {{left - out, (top + bottom) / 2},
                                                              {right - 1 + out, (top + bottom) / 2},
                                                              {(left + right) / 2, top - out},
                                                              {(left + right) / 2, bottom - 1 + out}};
    EXPECT_TRUE(RunUntil([&] {
        for (const auto& [x, y] : inside)
            if (XScreenPixel(x, y) != kRed)
                return false;
        return true;
    })) << "the page fills the engine's part of the pane";
    for (const auto& [x, y] : outside)
        EXPECT_NE(XScreenPixel(x, y), kRed) << "outside the pane at " << x << "," << y;

    // The page is zoomed as the window is: its square ends at 100 of the window's pixels.
    Command(pane, QRVBrowser::kNavigate, "square.htm");
    const int32_t y = top + onScreen(50, 0);
    EXPECT_TRUE(RunUntil([&] {
        return XScreenPixel(left + onScreen(90, 0), y) == kRed &&
               XScreenPixel(left + onScreen(110, 0), y) == kBlue;
    })) << std::hex
        << XScreenPixel(left + onScreen(90, 0), y) << " " << XScreenPixel(left + onScreen(110, 0), y);
}

INSTANTIATE_TEST_SUITE_P(Windows, WebEnginePlacement,
                         ::testing::Values(ScreenMapping{"Window", false, 1.0, 0, 0},
                                           ScreenMapping{"ScaledFullScreen", true, 1.25, 0, 32}),
                         [](const ::testing::TestParamInfo<ScreenMapping>& info) { return info.param.name; });

TEST_F(WebEngineTest, ThePaneShowsALocalPageAndGoesBackToIt) {
    QRVBrowser& pane = Show(300);
    ASSERT_TRUE(pane.IsAttached()) << "the engine runs on X11";
    EXPECT_TRUE(RunUntil([&] { return ScreenColourInPane(pane) == kRed; }))
        << std::hex << ScreenColourInPane(pane);
    Command(pane, QRVBrowser::kNavigate, "blue.htm");
    EXPECT_TRUE(RunUntil([&] { return ScreenColourInPane(pane) == kBlue; }))
        << std::hex << ScreenColourInPane(pane);
    EXPECT_TRUE(RunUntil([&] { return pane.GetStatus() == QRVBrowser::kIdle; })) << "  Idle once loaded";
    Command(pane, QRVBrowser::kGoBack);
    EXPECT_TRUE(RunUntil([&] { return ScreenColourInPane(pane) == kRed; }))
        << std::hex << ScreenColourInPane(pane);
}

TEST_F(WebEngineTest, TheEnginesPageHidesWithThePaneAndGoesWhenThePageIsLeft) {
    QRVBrowser& pane = Show(300);
    ASSERT_TRUE(pane.IsAttached());
    ASSERT_TRUE(RunUntil([&] { return ScreenColourInPane(pane) == kRed; }));
    RECT covered;
    GetWindowRect(pane.GetControlWindow(), &covered);
    auto shown = [&] {
        return XScreenPixel((covered.left + covered.right) / 2, (covered.top + covered.bottom) / 2) == kRed;
    };
    pane.Hide(0);
    EXPECT_TRUE(RunUntil([&] { return !shown(); })) << "hidden with the pane";
    pane.Show(0);
    EXPECT_TRUE(RunUntil(shown)) << "and shown again";
    ASSERT_EQ(m_app->Goto(2), 1);
    EXPECT_TRUE(RunUntil([&] { return !shown(); })) << "gone with the page";
}

TEST_F(WebEngineTest, TheEnginesPageTakesClicksAndKeysItself) {
    QRVBrowser& pane = Show(300);
    ASSERT_TRUE(pane.IsAttached());
    ASSERT_TRUE(RunUntil([&] { return ScreenColourInPane(pane) == kRed; }));
    Command(pane, QRVBrowser::kNavigate, "field.htm");
    RECT r;
    GetWindowRect(pane.GetControlWindow(), &r);
    const int32_t x = (r.left + r.right) / 2, low = r.bottom - 20;
    ASSERT_TRUE(RunUntil([&] { return XScreenPixel(x, low) == kBlue; }));
    XClickAt(r.left + 50, r.top + 20);
    const auto clicked = std::chrono::steady_clock::now();
    RunUntil([&] { return std::chrono::steady_clock::now() - clicked > std::chrono::milliseconds(300); });
    XTypeKeys("ok");
    EXPECT_TRUE(RunUntil([&] { return XScreenPixel(x, low) == kRed; })) << "the field took the keys";
}

TEST_F(WebEngineTest, ThePaneFollowsThePageWhenTheViewScrolls) {
    QRVBrowser& pane = Show(900);
    ASSERT_TRUE(pane.IsAttached());
    ASSERT_TRUE(RunUntil([&] { return ScreenColourInPane(pane) == kRed; }));
    RECT before;
    GetWindowRect(pane.GetControlWindow(), &before);
    const HWND view = m_app->GetViews().front()->GetWindow();
    for (int i = 0; i < 40; ++i)
        SendMessageA(view, WM_VSCROLL, SB_LINEDOWN, 0);
    RECT after;
    GetWindowRect(pane.GetControlWindow(), &after);
    const int32_t moved = before.top - after.top;
    ASSERT_GE(moved, 10) << "the pane moved up with the page";
    // A point low in the engine's page before, below it after.
    const int32_t x = (before.left + before.right) / 2, y = before.bottom - moved / 2;
    EXPECT_TRUE(RunUntil([&] { return XScreenPixel(x, y) != kRed && ScreenColourInPane(pane) == kRed; }))
        << "and the engine's page with it";
}

} // namespace
