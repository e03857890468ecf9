// From the start of a run to the first page shown, for a publication of 50 pages on the headless backend.
#include "foundation/QRVException.h"
#include "player/QRVPlayerApp.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Ends the run as soon as the first page is shown and notes when that was; the shutdown is not timed.
class KFirstPageApp : public QRVPlayerApp {
public:
    KFirstPageApp() : QRVPlayerApp(HINSTANCE()) {}
    int GotoPage(QRVPlayerGotoPageAction& action) override {
        QRVPlayerApp::GotoPage(action);
        m_Shown = Clock::now();
        throw QRVUserExitException();
    }
    Clock::time_point m_Shown;
};

// Five chapters of ten pages each, in the main window, each page with a resource object naming a picture
// beside the publication.
std::string WritePublication() {
    qrvdemo::PublicationRootFields fields;
    for (int32_t chapter = 1; chapter <= 5; ++chapter) {
        qrvdemo::DemoChapter demo;
        demo.number = chapter;
        for (int32_t page = 1; page <= 10; ++page) {
            demo.pages.push_back((chapter - 1) * 10 + page);
            demo.pageColours.push_back(0x00030507u * static_cast<uint32_t>(page));
        }
        demo.pageMedia = {"qrv_bench_startup.bmp", 1, 2};
        fields.chapters.push_back(demo);
    }
    qrvbuild::PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, fields);
    const std::string path = "/tmp/qrv_bench_startup.qrv";
    builder.WriteFile(path);
    std::ofstream("/tmp/qrv_bench_startup.bmp", std::ios::binary) << "picture bytes";
    return path;
}

void BM_StartToFirstPage(benchmark::State& state) {
    const std::string path = WritePublication();
    for (auto _ : state) {
        KHeadlessHarness harness;
        auto app = std::make_unique<KFirstPageApp>();
        const Clock::time_point start = Clock::now();
        app->Run(path.c_str());
        state.SetIterationTime(std::chrono::duration<double>(app->m_Shown - start).count());
    }
    std::remove(path.c_str());
    std::remove("/tmp/qrv_bench_startup.bmp");
}
BENCHMARK(BM_StartToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
