// A whole 800x600 page composed again through the view's screen buffer and copied to its window.
#include "events/QRVActionKinds.h"
#include "model/QRVPlayerPublication.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The start-up up to the first page, without the main loop.
class KPageApp : public QRVPlayerApp {
public:
    KPageApp() : QRVPlayerApp(HINSTANCE()) {}
    bool ShowFirstPage(const std::string& path) {
        LocatePublication(path.c_str());
        CreateCompiledFileOpener();
        if (!LoadPublicationRoot())
            return false;
        CreateEventQueue();
        QRVPlayerGotoPageAction first;
        first.SetTarget(GetCode());
        first.SetActionCode(kGotoPageAction);
        first.m_gotoPageCode = GetPublication()->GetFirstPageCode();
        return GotoPage(first) != 0 && !GetViews().empty();
    }
};

std::string WritePublication() {
    qrvdemo::PublicationRootFields fields;
    fields.width = 800;
    fields.height = 600;
    qrvdemo::DemoChapter chapter;
    chapter.pages = {1};
    chapter.pageColours = {0x00336699};
    chapter.pageWidth = 800;
    chapter.pageHeight = 600;
    fields.chapters = {chapter};
    qrvbuild::PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, fields);
    const std::string path = "/tmp/qrv_bench_page.qrv";
    builder.WriteFile(path);
    return path;
}

void BM_RecomposeWholePage(benchmark::State& state) {
    const std::string path = WritePublication();
    KHeadlessHarness harness;
    KPageApp app;
    if (!app.ShowFirstPage(path)) {
        state.SkipWithError("the page could not be shown");
        return;
    }
    QRVPlayerView& view = *app.GetViews().front();
    for (auto _ : state) {
        view.InvalidateAll();
        view.Update();
    }
    state.SetItemsProcessed(state.iterations());
    std::remove(path.c_str());
}
BENCHMARK(BM_RecomposeWholePage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
