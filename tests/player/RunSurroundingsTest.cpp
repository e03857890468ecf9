// What the application sets up around a run: the publication's fonts, the container library, the
// display mode of the virtual screen, the stacking of topmost windows and the inactivity timer's clock.
#include "platform/WinBase.h"
#include "platform/WinGdi.h"
#include "platform/WinShell.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "platform/fonts/FontMatch.h"
#include "player/QRVInactivityTimer.h"
#include "player/QRVPlayerApp.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include "support/fonts/RenamedFont.h"
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The record starts zeroed and one byte less than the field is copied, so the face name always
// ends in a null, and a name too long for the field is cut. The answer is true only if the matcher
// reports that it matched by the face name itself.
bool MatchesByName(const char* face) {
    LOGFONTA font{};
    font.lfHeight = -14;
    std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
    return MatchFont(font).byName;
}

// The using-declarations make these members public here, so a test can run the steps one by one:
// first locate the publication, then install its fonts, then remove them.
class SurroundingsApp : public QRVPlayerApp {
public:
    SurroundingsApp() : QRVPlayerApp(HINSTANCE()) {}
    using QRVPlayerApp::InstallPublicationFonts;
    using QRVPlayerApp::LocatePublication;
    using QRVPlayerApp::RemovePublicationFonts;
};

class RunSurroundingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory carries the running test's name, so tests of this fixture do not share
        // files. Nothing removes it afterwards, which is why leftovers of an earlier run are
        // cleared here before it is created.
        m_dir =
            fs::path(::testing::TempDir()) /
            (std::string("surroundings_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void Put(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    fs::path m_dir;
};

TEST_F(RunSurroundingsTest, TheFontsBesideThePublicationServeTheRunOnly) {
    KHeadlessHarness harness;
    std::string serif = ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    std::string sans = ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // A file that cannot be opened reads as an empty string, so without these checks a machine
    // lacking the DejaVu fonts would fail later, at the matching.
    ASSERT_FALSE(serif.empty());
    ASSERT_FALSE(sans.empty());
    // The families get names that the system's own fonts do not have, so a match by name can only
    // come from the copies in the test directory. Each new name is as long as the old one, 12 and
    // 11 characters.
    RenameFontFamily(serif, "DejaVu Serif", "Qrvpub Serif");
    RenameFontFamily(sans, "DejaVu Sans", "Qrvpub Sanz");
    Put(m_dir / "a.ttf", serif);
    // The extension is in capitals on purpose: this font must be found as well as a.ttf.
    Put(m_dir / "B.TTF", sans);
    // This file has a font's extension but no font inside, and x.fot holds only zero bytes. Four
    // files therefore lie in the directory and two may be kept.
    Put(m_dir / "notafont.ttf", std::string(4000, 'x'));
    Put(m_dir / "x.fot", std::string(200, '\0'));
    {
        SurroundingsApp app;
        // No show.qrv is written; the path alone tells the application which directory to search
        // for fonts. It has to be set before the fonts are installed.
        app.LocatePublication((m_dir / "show.qrv").string().c_str());
        app.InstallPublicationFonts();
        EXPECT_TRUE(MatchesByName("Qrvpub Serif"));
        EXPECT_TRUE(MatchesByName("Qrvpub Sanz"));
        EXPECT_EQ(app.GetInstalledFonts().size(), 2u) << "the refused files are not kept";
        app.RemovePublicationFonts();
        EXPECT_TRUE(app.GetInstalledFonts().empty());
    }
    EXPECT_FALSE(MatchesByName("Qrvpub Serif"));
    EXPECT_FALSE(MatchesByName("Qrvpub Sanz"));

    fs::create_directories(m_dir / "empty");
    SurroundingsApp app;
    app.LocatePublication((m_dir / "empty" / "show.qrv").string().c_str());
    app.InstallPublicationFonts();
    EXPECT_TRUE(app.GetInstalledFonts().empty());
}

TEST_F(RunSurroundingsTest, DisplayModesChangeTheVirtualScreenOnly) {
    KHeadlessHarness harness;
    DEVMODEA mode;
    // The flags name the members that count in the request, here the width and the height.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 1600;
    mode.dmPelsHeight = 1200;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024) << "a test changes nothing";
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1200);

    // The limit now lies below the mode in force, 1600 by 1200, and the screen keeps that mode.
    // Only new requests are measured against it, so the request that passed above is refused.
    SetDisplayModeLimitForTesting(1280, 1024);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_BADMODE);
    // 320 by 200 is well under the limit and is still refused, so there is a smallest mode as well
    // as a largest one.
    mode.dmPelsWidth = 320;
    mode.dmPelsHeight = 200;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_BADMODE);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600) << "a refused mode changes nothing";

    // A null mode means the default one, so the screen returns to 1024 by 768.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
}

TEST_F(RunSurroundingsTest, TheDisplayModeTableCountsIndexesAboveFiveAsFive) {
    KHeadlessHarness harness;
    SurroundingsApp app;
    const struct {
        int index;
        int width, height;
    } cases[] = {{0, 640, 480}, {2, 1024, 768}, {3, 1152, 864}, {5, 1600, 1200}, {9, 1600, 1200}};
    for (const auto& c : cases) {
        // The qualified name calls the version in QRVPlayer itself, even if a derived class
        // overrides it.
        app.QRVPlayer::ChangeDisplayMode(c.index);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width) << c.index;
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height) << c.index;
    }
    // The loop leaves the screen at 1600 by 1200, so a width of 1024 shows that -1 really switched
    // back and did not just leave the mode alone.
    app.QRVPlayer::ChangeDisplayMode(-1);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

TEST_F(RunSurroundingsTest, TopmostWindowsStayAboveWindowsShownLater) {
    KHeadlessHarness harness;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "SurroundingsWindow";
    RegisterClassA(&windowClass);
    // Each window is 100 by 100 and both are made at x 0, so they cover each other fully and the
    // point (50, 50) shows which is on top.
    auto make = [](int x) {
        HWND w = CreateWindowExA(0, "SurroundingsWindow", "", WS_POPUP, x, 0, 100, 100, HWND(), HMENU(),
                                 HINSTANCE(), nullptr);
        ShowWindow(w, SW_SHOW);
        return w;
    };
    HWND cover = make(0);
    // With these two flags the zero position and size are ignored, and only the stacking changes.
    SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND view = make(0);
    SetActiveWindow(view);
    BringWindowToTop(view);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), cover) << "the topmost window keeps the top";
    // Losing the topmost state is what lets the other window rise. The same BringWindowToTop call
    // had no such effect before.
    SetWindowPos(cover, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(view);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), view);
}

TEST_F(RunSurroundingsTest, TheInactivityDeadlineHoldsAcrossTheClocksWrap) {
    KHarnessOptions options;
    // The clock starts 5001 ms before it wraps to 0. A deadline 10000 ms later is therefore 4999,
    // a smaller number than the start.
    options.clockStart = 0xFFFFFFFFu - 5000;
    KHeadlessHarness harness(options);
    QRVInactivityTimer timer;
    timer.Start(10);
    EXPECT_EQ(timer.GetDeadline(), options.clockStart + 10000) << "the deadline wraps past 2^32";
    // The clock now reads 999, so 4000 ms remain. A check is due although the deadline is not, and
    // a plain comparison with the starting time would go wrong here.
    harness.Advance(6000);
    ASSERT_TRUE(TimeIsDue(timeGetTime(), timer.GetNextCheck()));
    const DWORD deadline = timer.GetDeadline();
    timer.Check();
    EXPECT_EQ(timer.GetDeadline(), deadline) << "no early fire after the clock wrapped";

    QRVInactivityTimer forever;
    // 5000000 seconds are 5000000000 ms, more than 32 bits hold. The cap keeps the distance within
    // 31 bits, so that a deadline ahead can be told from one already past.
    forever.Start(5000000);
    EXPECT_EQ(forever.GetDeadline() - timeGetTime(), 0x7FFFFFFFu) << "a period past 2^31 ms is capped";
}

TEST_F(RunSurroundingsTest, LibrariesNamedForWindowsLoadTheirLinuxNamesWithHandlesAbove31) {
    char self[4096] = {};
    const DWORD n = GetModuleFileNameA(HMODULE(), self, sizeof self);
    const fs::path beside = fs::path(std::string(self, n)).parent_path();
    ASSERT_TRUE(fs::exists(beside / "QRVOleContainer.so"));
    // Only the .so is known to exist, so loading the .DLL name succeeds by way of the Linux name.
    HMODULE library = LoadLibraryA((beside / "QRVOleContainer.DLL").string().c_str());
    ASSERT_TRUE(library);
    // Callers in the old Windows manner take values up to 31 for error codes, so a real handle has
    // to be larger.
    EXPECT_GT(library.id, 31u);
    EXPECT_NE(GetProcAddress(library, "DllRegisterServer"), nullptr);
    FreeLibrary(library);
    // The copy has the same contents as the library that loaded, so it is refused for where it
    // lies and not for what it holds. The bare name, the path through the parent directory and the
    // link are refused too.
    const fs::path outside = m_dir / "QRVOleContainer.so";
    fs::copy_file(beside / "QRVOleContainer.so", outside);
    fs::create_symlink(outside, m_dir / "link.so");
    for (const std::string& path :
         {std::string("QRVOleContainer.so"), outside.string(),
          (beside / ".." / "QRVOleContainer.so").string(), (m_dir / "link.so").string()})
        EXPECT_FALSE(LoadLibraryA(path.c_str())) << path;
}

} // namespace
