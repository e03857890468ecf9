// The page cache over a whole run, in-process: a probe window samples the page manager on its own timer
// while the main loop moves through more pages than the cache holds.
#include "e2e/E2EPublication.h"
#include "model/QRVPage.h"
#include "model/QRVPlayerPublication.h"
#include "platform/WinUser.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

constexpr int32_t kPageCount = 14;
constexpr UINT kProbeTimer = 1;
constexpr UINT kProbePeriodMs = 100;

struct Sample {
    std::set<int32_t> loaded;
    int32_t shown = 0;
};

// Samples by the time they were taken.
std::map<DWORD, Sample> g_Samples;

Sample TakeSample() {
    Sample sample;
    auto* player = dynamic_cast<QRVPlayer*>(g_pQRVApp);
    QRVPlayerPublication* publication = player ? player->GetPublication() : nullptr;
    if (!publication)
        return sample;
    for (int32_t number = 1; number <= kPageCount; ++number) {
        QRVPage* page = publication->FindPage(QRVObjectCode(0, 4, number));
        if (page && player->GetPageManager()->IsLoaded(*page))
            sample.loaded.insert(number);
    }
    if (!player->GetViews().empty())
        sample.shown = player->GetViews().front()->GetCurrentPageCode().m_Number;
    return sample;
}

LRESULT CALLBACK ProbeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kProbeTimer)
        g_Samples[timeGetTime()] = TakeSample();
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateProbeWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ProbeWindowProc;
    windowClass.lpszClassName = "QRV_TEST_CACHE_PROBE";
    RegisterClassA(&windowClass);
    HWND probe =
        CreateWindowA("QRV_TEST_CACHE_PROBE", "", 0, 0, 0, 0, 0, HWND_MESSAGE, HMENU(), HINSTANCE(), nullptr);
    SetTimer(probe, kProbeTimer, kProbePeriodMs, nullptr);
    return probe;
}

// The pages loaded so far are 1 to the last one loaded: the shown page, or up to three after it that
// were preloaded. Only the ten loaded last may stay, the shown page among them.
void ExpectTheTenLoadedLast(const Sample& sample, int32_t shown) {
    ASSERT_FALSE(sample.loaded.empty());
    const int32_t first = *sample.loaded.begin();
    const int32_t last = *sample.loaded.rbegin();
    EXPECT_GE(last, shown);
    EXPECT_LE(last, shown + 3);
    EXPECT_EQ(sample.loaded.size(), static_cast<size_t>(std::min(last, 10)));
    EXPECT_EQ(last - first + 1, static_cast<int32_t>(sample.loaded.size())) << "the oldest go first";
}

// Pages 1 to 14 each show for a second, the last going back to the first. Half way through each page
// the idle work has long had its passes: the cache holds the ten pages loaded last, the one shown among
// them, and the first page, trimmed early, is read again when it comes back.
TEST(PageCacheTest, TheCacheKeepsTheTenPagesLoadedLastAndReadsATrimmedPageAgain) {
    g_Samples.clear();
    KHarnessOptions options;
    options.script = std::to_string(kPageCount * 1000 + 800) + " end\n";
    KHeadlessHarness harness(options);
    e2e::Chapter chapter;
    for (int32_t number = 1; number <= kPageCount; ++number) {
        e2e::Page page = e2e::ColouredPage(number, 0x00101010u * static_cast<uint32_t>(number));
        page.autoAdvanceMs = 1000;
        page.autoAdvanceTarget = {0, 4, number == kPageCount ? 1 : number + 1};
        chapter.pages.push_back(page);
    }
    e2e::Publication publication;
    publication.chapters = {chapter};
    const std::string path = ::testing::TempDir() + "/qrv_e2e_page_cache.qrv";
    ASSERT_TRUE(publication.Write(path));
    HWND probe = CreateProbeWindow();

    auto app = std::make_unique<QRVPlayerApp>(HINSTANCE());
    EXPECT_EQ(app->Run(path.c_str()), QRVPlayerApp::kExitNormal);
    app.reset();
    DestroyWindow(probe);

    for (int32_t shown = 1; shown <= kPageCount; ++shown) {
        SCOPED_TRACE("page " + std::to_string(shown));
        ASSERT_EQ(g_Samples.count((shown - 1) * 1000 + 500), 1u);
        const Sample& sample = g_Samples[(shown - 1) * 1000 + 500];
        EXPECT_EQ(sample.shown, shown);
        ExpectTheTenLoadedLast(sample, shown);
    }
    const Sample& back = g_Samples[kPageCount * 1000 + 500];
    EXPECT_EQ(back.shown, 1);
    EXPECT_EQ(back.loaded.size(), 10u);
    EXPECT_EQ(back.loaded.count(1), 1u) << "read again";
    EXPECT_EQ(back.loaded.count(5), 0u) << "the oldest unused page went in its place";
}

} // namespace
