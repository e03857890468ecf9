// From the start of a run to the first page shown, for a publication of 50 pages on the headless backend,
// plain and with a 640 x 480 cover and four font files beside it (the first page shows under the cover).
#include "foundation/QRVException.h"
#include "player/QRVPlayerApp.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"
#include "support/fonts/RenamedFont.h"
#include "support/pictures/PictureWriters.h"
#include "support/headless/Harness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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

namespace fs = std::filesystem;

// A 640 x 480 cover of 8-bit bands, as internal picture 1.
std::vector<uint8_t> Cover() {
    InternalPicture cover;
    cover.width = 640;
    cover.height = 480;
    cover.bits = 8;
    cover.coloursUsed = 8;
    for (uint8_t i = 0; i < 8; ++i)
        cover.colours.insert(cover.colours.end(), {uint8_t(i * 32), uint8_t(255 - i * 32), 128, 0});
    InternalRect rect;
    rect.right = 640;
    rect.bottom = 480;
    for (int y = 0; y < 480; ++y)
        rect.data.insert(rect.data.end(), 640, uint8_t(y / 60));
    cover.frames = {{{rect}}};
    return WriteInternalPicture(cover);
}

// Four copies of Debian fonts, each renamed to a family of its own.
void WriteFonts(const fs::path& directory) {
    const char* const sources[] = {"DejaVuSerif.ttf", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"};
    const char* const families[] = {"DejaVu Serif", "DejaVu Sans", "DejaVu Sans", "DejaVu Sans Mono"};
    const char* const renamed[] = {"Benchf Serif", "Benchf Sans", "Benchg Sans", "Benchf Sans Mono"};
    for (int i = 0; i < 4; ++i) {
        std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + sources[i], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        RenameFontFamily(bytes, families[i], renamed[i]);
        std::ofstream(directory / ("font" + std::to_string(i) + ".ttf"), std::ios::binary) << bytes;
    }
}

// Five chapters of ten pages each, in the main window, each page with a resource object naming a picture
// beside the publication, in a directory of its own.
std::string WritePublication(const fs::path& directory, bool coverAndFonts) {
    fs::remove_all(directory);
    fs::create_directories(directory);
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
    if (coverAndFonts) {
        builder.TopLevel(1).Data(Cover());
        WriteFonts(directory);
    }
    const std::string path = (directory / "qrv_bench_startup.qrv").string();
    builder.WriteFile(path);
    std::ofstream(directory / "qrv_bench_startup.bmp", std::ios::binary) << "picture bytes";
    return path;
}

void BM_StartToFirstPage(benchmark::State& state) {
    const bool coverAndFonts = state.range(0) != 0;
    const fs::path directory = fs::temp_directory_path() / "qrv_bench_startup";
    const std::string path = WritePublication(directory, coverAndFonts);
    for (auto _ : state) {
        KHeadlessHarness harness;
        auto app = std::make_unique<KFirstPageApp>();
        const Clock::time_point start = Clock::now();
        app->Run(path.c_str());
        state.SetIterationTime(std::chrono::duration<double>(app->m_Shown - start).count());
    }
    fs::remove_all(directory);
}
BENCHMARK(BM_StartToFirstPage)
    ->ArgName("cover_and_fonts")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
