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

#include "XScreenPixel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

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
        ASSERT_TRUE(OpenXScreen()) << "needs a display (Xvfb)";
        ResetWindowSystem(CreateSdlBackend(KBackendConfig()), KScreenInfo());
        m_directory = fs::path(::testing::TempDir()) / "qrv_web_engine";
        fs::create_directories(m_directory);
        for (const auto& [name, colour] : {std::pair<const char*, const char*>{"red.htm", "#ff0000"},
                                           {"blue.htm", "#0000ff"}})
            std::ofstream(m_directory / name) << "<html><body style=\"margin:0;background:" << colour
                                              << "\"></body></html>";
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
        CloseXScreen();
    }

    // A page of 400 x 300 in a window of the given size, with the pane at (20, 20, 320, 220).
    QRVBrowser& Show(int32_t pageHeight) {
        qrvbuild::PublicationBuilder builder;
        qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(builder.Root(), 24);
        qrvbuild::PublicationPropertiesFields properties;
        properties.width = 420;
        properties.height = 340;
        qrvbuild::AddPublicationProperties(publication, properties, qrvbuild::PublicationPropertiesData(properties));
        qrvbuild::FolderBuilder& chapter = qrvbuild::AddChapter(
            publication, 1, qrvbuild::ChapterPropertiesData(qrvbuild::ChapterPropertiesFields()), {});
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
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            MSG message;
            while (PeekMessageA(&message, HWND(), 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            m_app->Tick();
            if (holds())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path m_directory;
    HMODULE m_library = HMODULE();
    std::unique_ptr<EngineApp> m_app;
};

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
