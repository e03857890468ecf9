// The application object in-process on the headless backend: loading the root, the main loop, Escape.
#include "player/QRVPlayerApp.h"
#include "events/QRVObjectAction.h"
#include "model/QRVPlayerPublication.h"
#include "platform/WinUser.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qrvdemo::PublicationRootFields;

// A message private to these tests, from the range that Windows leaves to window classes, so
// DefWindowProcA does nothing with it.
constexpr UINT kQuitRequest = WM_USER + 1;

// Lets a test take the start-up up to the loaded publication without running the rest of it.
class LoadedPlayerApp : public QRVPlayerApp {
public:
    LoadedPlayerApp() : QRVPlayerApp(HINSTANCE()) {}
    // Runs three start-up steps in their order and returns the result of the last. No main window
    // or message loop is started, so a test calls RunMessageLoop itself when it needs one.
    bool Load(const std::string& path) {
        LocatePublication(path.c_str());
        CreateCompiledFileOpener();
        return LoadPublicationRoot();
    }
};

// A window that notes the messages it is given and ends the run when asked to.
std::vector<UINT> g_Received;

LRESULT CALLBACK RecordingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only these two are noted, because the tests compare the whole list and other messages sent
    // to the window would upset it.
    if (message == WM_KEYDOWN || message == kQuitRequest)
        g_Received.push_back(message);
    // Puts WM_QUIT in the queue, which ends RunMessageLoop. A test whose Escape does not exit
    // needs this to finish.
    if (message == kQuitRequest)
        PostQuitMessage(0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateRecordingWindow() {
    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = RecordingWindowProc;
    windowClass.lpszClassName = "QRV_TEST_RECORDING";
    RegisterClassA(&windowClass);
    // A message-only window: it receives posted messages but is never shown.
    return CreateWindowA("QRV_TEST_RECORDING", "", 0, 0, 0, 0, 0, HWND_MESSAGE, HMENU(), HINSTANCE(),
                         nullptr);
}

bool QuitIsPending() {
    MSG msg;
    // This takes the message off the queue, so a second call does not see the same quit. Unlike
    // GetMessage, PeekMessage returns true for WM_QUIT as well. A different message at the front
    // gives false.
    return PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT;
}

class QRVPlayerAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is global because the window procedure has no access to the fixture, so each
        // test has to start by emptying it.
        g_Received.clear();
        m_Directory = fs::path(::testing::TempDir()) / "qrv_player_app";
        fs::create_directories(m_Directory);
    }

    std::string WritePublication(const PublicationRootFields& fields) {
        qrvbuild::PublicationBuilder builder;
        qrvdemo::AddPublicationRoot(builder, fields);
        std::string path = PublicationPath();
        EXPECT_TRUE(builder.WriteFile(path));
        return path;
    }

    // Takes a finished properties record, which lets a test store one that is cut short, while the
    // rest of the root still comes from fields.
    std::string WritePublication(const PublicationRootFields& fields,
                                 const qrvbuild::FieldWriter& properties) {
        qrvbuild::PublicationBuilder builder;
        qrvdemo::AddPublicationRoot(builder, fields, properties);
        std::string path = PublicationPath();
        EXPECT_TRUE(builder.WriteFile(path));
        return path;
    }

    // One file per test, so that tests run side by side never share one.
    std::string PublicationPath() const {
        return (m_Directory /
                (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".qrv"))
            .string();
    }

    fs::path m_Directory;
};

TEST_F(QRVPlayerAppTest, LoadedRootCarriesTheRunSettings) {
    // Made before the app and therefore destroyed after it, so the headless backend is there for
    // the app's whole life.
    KHeadlessHarness harness;
    PublicationRootFields fields;
    fields.colourDepth = 8;
    // With this value the loaded root has a time-out and an exit password, and Escape does not
    // exit. The checks below read all three back.
    fields.flags = 0x41;
    fields.timeOutSeconds = 90;
    fields.exitPassword = "secret";
    fields.displayModeChange = true;
    LoadedPlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(fields)));

    const QRVPlayerPublication& publication = *app.GetPublication();
    EXPECT_EQ(publication.GetCode(), QRVObjectCode(0, 1, -1));
    EXPECT_EQ(publication.GetColourDepth(), 8u);
    EXPECT_TRUE(publication.HasTimeOut());
    EXPECT_EQ(publication.GetTimeOutSeconds(), 90u);
    EXPECT_FALSE(publication.EscapeExits());
    EXPECT_TRUE(publication.HasExitPassword());
    EXPECT_EQ(publication.GetExitPassword(), "secret");
    EXPECT_TRUE(publication.ChangesDisplayMode());
    EXPECT_EQ(publication.GetPublicationProperties().m_Title, "Demo");
}

TEST_F(QRVPlayerAppTest, PropertiesEndingAfterTheWindowStyleTakeTheirDefaults) {
    KHeadlessHarness harness;
    PublicationRootFields fields;
    // Flags and exit delay are given values other than their defaults of 0 and 30, so a read past
    // the cut would show up.
    fields.flags = 0x10;
    fields.exitDelaySeconds = 5;
    qrvbuild::FieldWriter full = qrvdemo::PublicationPropertiesRecord(fields);
    // Fields: caption, title, frame style, position x and y, width and height, display-mode change,
    // full screen, window style.
    const size_t windowStyleEnd = full.Boundaries().at(9);
    LoadedPlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(fields, full.Truncated(windowStyleEnd))));

    const auto& properties = app.GetPublication()->GetPublicationProperties();
    // The last field kept must still have its stored value, which shows that the cut is not one
    // field too early.
    EXPECT_EQ(properties.m_WindowStyle, fields.windowStyle);
    EXPECT_EQ(properties.m_Flags, 0u);
    EXPECT_EQ(properties.m_TimeOutSeconds, 600u);
    EXPECT_EQ(properties.m_ExitDelaySeconds, 30u);
    EXPECT_TRUE(properties.m_ExitPassword.GetLength() == 0);
}

TEST_F(QRVPlayerAppTest, MainLoopRunsUntilTheScriptEndsTheRun) {
    KHarnessOptions options;
    // The script ends the run when the clock reaches 500. Nothing else here posts a quit, so the
    // loop has to let the clock advance while it has no messages.
    options.script = "500 end\n";
    KHeadlessHarness harness(options);
    LoadedPlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(PublicationRootFields())));
    app.RunMessageLoop();
    EXPECT_GE(harness.Now(), 500u);
}

TEST_F(QRVPlayerAppTest, EscapeExitsWithoutReachingTheWindowWhenThePublicationAllowsIt) {
    KHeadlessHarness harness;
    PublicationRootFields fields;
    fields.flags = 0x10;
    LoadedPlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(fields)));
    HWND window = CreateRecordingWindow();
    // Moves the clock away from its start so that the tick time checked at the end can only come
    // from the loop.
    harness.Advance(1000);
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    // No quit request was posted, so only the handling of Escape can end this loop.
    app.RunMessageLoop();
    EXPECT_TRUE(g_Received.empty());
    // A consumed key still delivers the tick.
    EXPECT_GE(app.GetLastTickTime(), 1000u);
}

TEST_F(QRVPlayerAppTest, EscapeReachesTheWindowWhenThePublicationDoesNotExitOnIt) {
    KHeadlessHarness harness;
    PublicationRootFields fields;
    // Lacks the 0x10 that lets Escape exit in the test before.
    fields.flags = 0x20;
    LoadedPlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(fields)));
    HWND window = CreateRecordingWindow();
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    // Queued behind the key, so the key has been handled by the time the loop ends.
    PostMessageA(window, kQuitRequest, 0, 0);
    app.RunMessageLoop();
    EXPECT_EQ(g_Received, (std::vector<UINT>{WM_KEYDOWN, kQuitRequest}));
}

TEST_F(QRVPlayerAppTest, ExitPasswordThatCannotBeConfirmedKeepsTheRunGoing) {
    KHeadlessHarness harness;
    PublicationRootFields fields;
    // Combines the 0x10 of the Escape test with 0x40, which turns on the exit password.
    fields.flags = 0x50;
    fields.exitPassword = "secret";
    LoadedPlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(fields)));
    HWND window = CreateRecordingWindow();
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    // Reached only if the refused exit leaves the loop running; it then ends the test.
    PostMessageA(window, kQuitRequest, 0, 0);
    app.RunMessageLoop();
    // Escape was consumed, the quit refused, and the run went on to the next message.
    EXPECT_EQ(g_Received, (std::vector<UINT>{kQuitRequest}));
    // No answer was scripted, so no password was entered, and that is not reported as an incorrect
    // one.
    EXPECT_TRUE(harness.LogLinesOf("message_box").empty());
}

TEST_F(QRVPlayerAppTest, RequestExitPostsTheQuitWithoutAnExitPassword) {
    KHeadlessHarness harness;
    LoadedPlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(PublicationRootFields())));
    // RequestExit takes an action, but an empty one is enough here.
    QRVObjectAction quit;
    EXPECT_EQ(app.RequestExit(quit), 1);
    EXPECT_TRUE(QuitIsPending());
}

TEST(QRVPlayerAppDisplayTest, OnlyAPaletteScreenIsAPaletteDisplay) {
    const struct {
        int32_t bitsPerPixel;
        int nonPaletteDisplay;
    } cases[] = {{8, 0}, {16, 1}, {24, 1}};
    for (const auto& c : cases) {
        // The screen depth is fixed when the harness is made, so each row needs its own harness
        // and its own app.
        KHarnessOptions options;
        options.screen.bitsPerPixel = c.bitsPerPixel;
        KHeadlessHarness harness(options);
        QRVPlayerApp app{HINSTANCE()};
        app.DetectPaletteDisplay();
        EXPECT_EQ(app.IsNonPaletteDisplay(), c.nonPaletteDisplay) << c.bitsPerPixel << " bits";
    }
}

} // namespace
