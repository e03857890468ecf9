// Measuring and drawing a paragraph of 2,000 characters at 12 points, as a page of rich text does.
#include "platform/WinGdi.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Times text measuring and text drawing separately, each against a bitmap page in memory. Both
// benchmarks build their own page and paragraph before the loop, which keeps that setup out of the
// timing. Drawing cuts the text into 25 lines of this length, while measuring passes it whole in
// one call.
constexpr int kLineLength = 80;

std::string Paragraph() {
    const std::string words =
        "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly. ";
    std::string text;
    // The sentence has 84 characters, so 24 copies make 2,016 and the resize cuts the last one
    // short.
    while (text.size() < 2000)
        text += words;
    text.resize(2000);
    return text;
}

// A white 800x600 24-bit page with a 12-point sans font (16 pixels an em at 96 dpi) selected.
struct KBenchPage {
    HDC dc;
    HBITMAP bitmap;
    HFONT font;
    KBenchPage() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 800;
        info.bmiHeader.biHeight = -600;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        dc = CreateCompatibleDC(HDC());
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
        // Rows are 2,400 bytes, already a multiple of four, so there is no padding and this fills
        // the bitmap exactly.
        std::memset(bits, 0xFF, 800 * 3 * 600);
        SelectObject(dc, bitmap);
        LOGFONTA lf;
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "Arial");
        font = CreateFontIndirectA(&lf);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~KBenchPage() {
        // The DC goes first, because a bitmap or font must not be deleted while still selected
        // into one.
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteObject(font);
    }
};

void MeasureParagraph(benchmark::State& state) {
    KBenchPage page;
    const std::string text = Paragraph();
    // The measuring call writes one running width per character, so each needs a slot here.
    std::vector<INT> edges(text.size());
    for (auto _ : state) {
        INT fit = 0;
        SIZE size;
        GetTextExtentExPointA(page.dc, text.data(), static_cast<int>(text.size()), 30000, &fit, edges.data(),
                              &size);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(MeasureParagraph)->Unit(benchmark::kMicrosecond);

void DrawParagraph(benchmark::State& state) {
    KBenchPage page;
    const std::string text = Paragraph();
    for (auto _ : state) {
        // The last line starts at y = 4 + 24 * 19 = 460, still inside the page.
        for (size_t at = 0, line = 0; at < text.size(); at += kLineLength, ++line)
            TextOutA(page.dc, 4, static_cast<int>(4 + line * 19), text.data() + at,
                     static_cast<int>(std::min<size_t>(kLineLength, text.size() - at)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawParagraph)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
