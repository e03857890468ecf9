// Printing: a 640 x 480 page captured, stretched onto an A4 raster at 300 dpi and written as a PDF; and a
// text file of 20 pages printed to PNG pages (reported per page).
#include "events/QRVActionKinds.h"
#include "platform/WinPrint.h"
#include "player/PageTestSupport.h"
#include "player/QRVPrinter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A publication of one 640 x 480 page, loaded into an application on the headless backend.
struct KPrintRun {
    KHeadlessHarness harness;
    fs::path directory = fs::temp_directory_path() / "qrv_bench_print";
    pagetest::PageApp app;

    explicit KPrintRun(KPrinterSpec::Kind kind) {
        fs::remove_all(directory);
        fs::create_directories(directory);
        qrvbuild::PublicationBuilder builder;
        qrvbuild::PageFields page;
        page.right = 640;
        page.bottom = 480;
        page.colour = 0x00336699;
        qrvbuild::AddOnePagePublication(builder.Root(), qrvbuild::PublicationPropertiesFields(), page);
        const std::string path = (directory / "print.qrv").string();
        builder.WriteFile(path);
        KPrinterSpec spec;
        spec.kind = kind;
        spec.target = (directory / "printed").string();
        SetDefaultPrinterForTesting(spec);
        app.Load(path);
    }
    ~KPrintRun() {
        SetDefaultPrinterForTesting(std::nullopt);
        fs::remove_all(directory);
    }
    void Print(uint32_t flags, const std::string& textFile = {}) {
        QRVPrinterAction action;
        action.SetTarget(QRVObjectCode(0, 0, 12));
        action.SetActionCode(QRVPrinter::kPrintAction);
        action.m_printFlags = flags;
        action.m_printPageCode = QRVObjectCode(0, 4, 1);
        action.m_textFileName = QRVString(textFile.c_str());
        action.m_firstOption = textFile.empty() ? 0 : 1;
        app.RouteAction(action);
    }
};

void BM_PrintPageToPdf(benchmark::State& state) {
    KPrintRun run(KPrinterSpec::Kind::Pdf);
    for (auto _ : state)
        run.Print(0);
}
BENCHMARK(BM_PrintPageToPdf)->Unit(benchmark::kMillisecond);

// 20 pages of 60 lines at the printer DC's default font.
void BM_PrintTextFileToPng(benchmark::State& state) {
    KPrintRun run(KPrinterSpec::Kind::Png);
    {
        std::ofstream text(run.directory / "long.txt");
        for (int line = 0; line < 20 * 60; ++line)
            text << "Line " << line << " of a long text file, printed page by page within its margins.\n";
    }
    for (auto _ : state)
        run.Print(QRVPrinter::kTextFile, "long.txt");
    // The time of a page is the time shown divided by this.
    state.counters["pages"] = double(run.harness.LogLinesOf("print_page").size()) / double(state.iterations());
}
BENCHMARK(BM_PrintTextFileToPng)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
