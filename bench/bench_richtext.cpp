// The rich-text engine on a text of 2,000 characters in 20 styled runs laid out 400 pixels wide: a full
// layout, the relayout after one typed character, drawing into an 800x600 24-bit page, and reading and
// writing the text as RTF.
#include "render/QRVGraphicsContext.h"
#include "richtext/KXRichText.h"
#include "support/builder/TextWriters.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Twenty runs of 100 characters in four paragraphs, the styles cycling through bold, italic, colours and
// sizes.
std::string StyledText() {
    const std::string words =
        "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly. ";
    std::vector<qrvbuild::RtfParagraph> paragraphs(4);
    for (int i = 0; i < 20; ++i) {
        std::string body;
        while (body.size() < 100)
            body += words;
        body.resize(100);
        qrvbuild::RtfRun run{body, i % 3 ? "Times New Roman" : "Arial", 10 + (i % 4) * 2};
        run.bold = i % 2;
        run.italic = i % 5 == 0;
        run.colour = RGB(i * 12, 0, 255 - i * 12);
        paragraphs[static_cast<size_t>(i / 5)].runs.push_back(run);
    }
    paragraphs[1].alignment = 3;
    paragraphs[2].alignment = 2;
    return qrvbuild::RtfDocument(paragraphs);
}

struct KBenchText {
    KXRichText text;
    KBenchText() {
        text.SetRtf(StyledText().c_str());
        text.SetSize(400, 600);
        text.GetLineCount();
    }
};

struct KBenchPage {
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP bitmap = HBITMAP();
    KBenchPage() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 800;
        info.bmiHeader.biHeight = -600;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
        std::memset(bits, 0xFF, 800 * 3 * 600);
        SelectObject(dc, bitmap);
    }
    ~KBenchPage() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void BM_FullLayout(benchmark::State& state) {
    KBenchText bench;
    int width = 400;
    for (auto _ : state) {
        bench.text.SetSize(width, 600); // a new size invalidates the layout
        width = width == 400 ? 401 : 400;
        benchmark::DoNotOptimize(bench.text.GetLineCount());
    }
}
BENCHMARK(BM_FullLayout);

void BM_RelayoutAfterOneCharacter(benchmark::State& state) {
    KBenchText bench;
    for (auto _ : state) {
        bench.text.SetCaret(1000);
        bench.text.InsertChar('x');
        bench.text.SetCaret(1000);
        bench.text.DeleteForward(); // the text stays the same length from one round to the next
    }
    state.SetLabel("one insert and one delete a round");
}
BENCHMARK(BM_RelayoutAfterOneCharacter);

void BM_Draw(benchmark::State& state) {
    KBenchText bench;
    KBenchPage page;
    QRVGraphicsContext context(page.dc);
    for (auto _ : state)
        bench.text.Draw(context, 0, 0, 800, 600);
}
BENCHMARK(BM_Draw);

void BM_RtfWrite(benchmark::State& state) {
    KBenchText bench;
    KXString rtf;
    for (auto _ : state)
        bench.text.GetRtf(rtf);
}
BENCHMARK(BM_RtfWrite);

void BM_RtfRead(benchmark::State& state) {
    KBenchText bench;
    KXString rtf;
    bench.text.GetRtf(rtf);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.text.SetRtf(rtf.GetBuffer()));
}
BENCHMARK(BM_RtfRead);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    KXRichText::FreeFontCache();
    return 0;
}
