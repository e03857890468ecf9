// A modal page transition on SDL2: while it runs in its own loop, what the display shows of the view's
// window is the middle of the transition.
#include "../player/PageTestSupport.h"
#include "../player/RedSquareObject.h"

#include "events/QRVActionKinds.h"
#include "platform/Surface.h"
#include "platform/WinUser.h"
#include "platform/backends/sdl/SdlBackend.h"
#include "platform/winsys/WindowSystem.h"
#include "player/QRVPlayerView.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/EffectWriters.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const QRVClassRegistration squareRegistration(1, pagetest::RedSquareObject::kKind,
                                              QRVCreateObject<pagetest::RedSquareObject>);

constexpr UINT kWaveDone = 0x3BD;
constexpr DWORD kDurationMs = 2000;

// Stands in for the wave player: the modal loop passes its notices on, so it looks at the display half way
// through the transition and otherwise asks to be called again.
struct KDisplayProbe {
    HWND view = HWND();
    DWORD start = 0;
    bool taken = false;
    KSurface shown;
};
KDisplayProbe g_probe;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kWaveDone)
        return DefWindowProcA(window, message, wParam, lParam);
    if (timeGetTime() - g_probe.start >= kDurationMs / 2) {
        g_probe.taken = ReadSdlWindowPixels(GetBackend(), g_probe.view, g_probe.shown);
        return 0;
    }
    PostMessageA(window, kWaveDone, 0, 0);
    return 0;
}

class KApp : public pagetest::PageApp {
public:
    int Goto(int32_t number) {
        QRVPlayerGotoPageAction action;
        action.m_gotoPageCode = QRVObjectCode(0, 4, number);
        return GotoPage(action);
    }
    int RequestExit(QRVObjectAction&) override { return 0; }
};

TEST(SdlTransitionTest, TheDisplayShowsTheMiddleOfAModalTransition) {
    ResetWindowSystem(CreateSdlBackend(KBackendConfig()), KScreenInfo{});
    const std::filesystem::path directory = std::filesystem::path(::testing::TempDir()) / "qrv_sdl_fx";
    std::filesystem::create_directories(directory);
    qrvbuild::PublicationBuilder builder;
    qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(builder.Root(), 24);
    qrvbuild::PublicationPropertiesFields properties;
    qrvbuild::AddPublicationProperties(publication, properties,
                                       qrvbuild::PublicationPropertiesData(properties));
    qrvbuild::FolderBuilder& chapter = qrvbuild::AddChapter(
        publication, 1, qrvbuild::ChapterPropertiesData(qrvbuild::ChapterPropertiesFields()), {});
    qrvbuild::PageFields fields;
    fields.right = 200;
    fields.bottom = 100;
    qrvbuild::AddPage(chapter, 1, qrvbuild::PageData(fields));
    qrvbuild::PageFolderParts parts;
    // The new page grows out of the top-left corner: half way it is shown at half size.
    parts.entryEffect = {"Zoom", qrvbuild::ZoomRecord(kDurationMs, 0)};
    qrvbuild::FolderBuilder& page = qrvbuild::AddPage(chapter, 2, qrvbuild::PageData(fields), parts);
    page.Record(1, pagetest::RedSquareObject::kKind, 1, qrvbuild::FieldWriter());
    const std::string path = (directory / "sdl.qrv").string();
    ASSERT_TRUE(builder.WriteFile(path));

    KApp app;
    ASSERT_TRUE(app.Load(path));
    ASSERT_EQ(app.Goto(1), 1);
    QRVPlayerView& view = *app.GetViews()[0];
    WNDCLASSA probeClass{};
    probeClass.lpfnWndProc = ProbeProc;
    probeClass.lpszClassName = "FX_DISPLAY_PROBE";
    RegisterClassA(&probeClass);
    HWND probe =
        CreateWindowExA(0, "FX_DISPLAY_PROBE", "", 0, 0, 0, 1, 1, HWND(), HMENU(), HINSTANCE(), nullptr);
    g_probe.view = view.GetWindow();
    g_probe.start = timeGetTime();
    PostMessageA(probe, kWaveDone, 0, 0);
    ASSERT_EQ(app.Goto(2), 1);
    ASSERT_TRUE(g_probe.taken) << "the display was read inside the transition";

    // The page's top-left in the shown client area. The red square fills the page's left half; half way
    // it is shown shrunk to its top-left quarter, with the white old page beside it.
    const POINT offset = view.GetOffset();
    const auto colourAt = [&](int x, int y) {
        const uint8_t* pixel = g_probe.shown.Row(y + offset.y) + 3 * (x + offset.x);
        return RGB(pixel[2], pixel[1], pixel[0]);
    };
    EXPECT_EQ(colourAt(20, 20), RGB(255, 0, 0));
    EXPECT_EQ(colourAt(80, 20), RGB(255, 255, 255));
    EXPECT_EQ(colourAt(20, 80), RGB(255, 255, 255));
    DestroyWindow(probe);
}

} // namespace
