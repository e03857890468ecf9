// The blits a page recomposition is made of, each next to memcpy of the same bytes. Budgets, in bytes per
// second against the memcpy of the same frame: SRCCOPY within 1.2x of BM_Memcpy; BM_Blit/MaskAnd1 and
// BM_Blit/MaskedPair1 (real 1-bit masks; the pair counts its two passes) within 1.5x of BM_Memcpy;
// BM_Fill1 and BM_Blit/Or1 within 2x of BM_Memcpy1 of the 1-bit bytes.
#include "platform/WinGdi.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// A memory DC holding a top-down DIB section (24-bit, or 1-bit with the table black, white) filled with a
// pattern.
struct KBenchDib {
    HDC dc;
    HBITMAP bitmap;
    void* bits = nullptr;
    size_t bytes = 0;
    KBenchDib(int w, int h, uint8_t seed, int bpp = 24) {
        std::vector<uint8_t> storage(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(storage.data());
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = w;
        info->bmiHeader.biHeight = -h;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = static_cast<WORD>(bpp);
        if (bpp == 1)
            info->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
        dc = CreateCompatibleDC(HDC());
        bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
        SelectObject(dc, bitmap);
        bytes = static_cast<size_t>(((w * bpp + 31) / 32) * 4) * h;
        auto* p = static_cast<uint8_t*>(bits);
        for (size_t i = 0; i < bytes; ++i)
            p[i] = static_cast<uint8_t>(i * 7 + seed);
    }
    ~KBenchDib() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void Report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_Memcpy(benchmark::State& state, int w, int h) {
    KBenchDib a(w, h, 1), b(w, h, 2);
    for (auto _ : state) {
        std::memcpy(b.bits, a.bits, a.bytes);
        benchmark::ClobberMemory();
    }
    Report(state, a.bytes);
}

void BM_Blit(benchmark::State& state, int w, int h, DWORD rop) {
    KBenchDib a(w, h, 1), b(w, h, 2);
    for (auto _ : state) {
        BitBlt(b.dc, 0, 0, w, h, a.dc, 0, 0, rop);
        benchmark::ClobberMemory();
    }
    Report(state, a.bytes);
}

// The transparent copy: AND with the mask, then OR the image; two passes over the same bytes.
void BM_MaskedPair(benchmark::State& state, int w, int h) {
    KBenchDib mask(w, h, 1), image(w, h, 2), target(w, h, 3);
    for (auto _ : state) {
        BitBlt(target.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND);
        BitBlt(target.dc, 0, 0, w, h, image.dc, 0, 0, SRCPAINT);
        benchmark::ClobberMemory();
    }
    Report(state, 2 * target.bytes);
}

// memcpy of a 1-bit frame's bytes: the measure of the 1-bit fills and ORs.
void BM_Memcpy1(benchmark::State& state, int w, int h) {
    KBenchDib a(w, h, 1, 1), b(w, h, 2, 1);
    for (auto _ : state) {
        std::memcpy(b.bits, a.bits, a.bytes);
        benchmark::ClobberMemory();
    }
    Report(state, a.bytes);
}

// A real 1-bit mask ANDed onto a 24-bit frame: measured against memcpy of the 24-bit frame.
void BM_MaskAnd1(benchmark::State& state, int w, int h) {
    KBenchDib mask(w, h, 1, 1), target(w, h, 3);
    for (auto _ : state) {
        BitBlt(target.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND);
        benchmark::ClobberMemory();
    }
    Report(state, target.bytes);
}

// The transparent copy with a real 1-bit mask: AND with the mask, then OR the 24-bit picture; two passes
// over the target, counted as BM_Blit/MaskedPair counts them.
void BM_MaskedPair1(benchmark::State& state, int w, int h) {
    KBenchDib mask(w, h, 1, 1), image(w, h, 2), target(w, h, 3);
    for (auto _ : state) {
        BitBlt(target.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND);
        BitBlt(target.dc, 0, 0, w, h, image.dc, 0, 0, SRCPAINT);
        benchmark::ClobberMemory();
    }
    Report(state, 2 * target.bytes);
}

// A brush filling a whole 1-bit mask, as clearing and marking masks do.
void BM_Fill1(benchmark::State& state, int w, int h) {
    KBenchDib mask(w, h, 1, 1);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const RECT all{0, 0, w, h};
    for (auto _ : state) {
        FillRect(mask.dc, &all, white);
        benchmark::ClobberMemory();
    }
    Report(state, mask.bytes);
}

// One 1-bit mask ORed onto another, as transparent copies merge coverage.
void BM_Or1(benchmark::State& state, int w, int h) {
    KBenchDib a(w, h, 1, 1), b(w, h, 2, 1);
    for (auto _ : state) {
        BitBlt(b.dc, 0, 0, w, h, a.dc, 0, 0, SRCPAINT);
        benchmark::ClobberMemory();
    }
    Report(state, a.bytes);
}

// Nearest-neighbour enlargement from half size, as zoom effects and scaled pages do.
void BM_Stretch(benchmark::State& state, int w, int h) {
    KBenchDib source(w / 2, h / 2, 1), target(w, h, 2);
    SetStretchBltMode(target.dc, COLORONCOLOR);
    for (auto _ : state) {
        StretchBlt(target.dc, 0, 0, w, h, source.dc, 0, 0, w / 2, h / 2, SRCCOPY);
        benchmark::ClobberMemory();
    }
    Report(state, target.bytes);
}

void RegisterAll() {
    const struct {
        int w, h;
        const char* name;
    } sizes[] = {{800, 600, "800x600"}, {1600, 1200, "1600x1200"}};
    for (const auto& s : sizes) {
        const std::string size = s.name;
        benchmark::RegisterBenchmark(("BM_Memcpy/" + size).c_str(), BM_Memcpy, s.w, s.h);
        benchmark::RegisterBenchmark(("BM_Blit/SRCCOPY/" + size).c_str(), BM_Blit, s.w, s.h, SRCCOPY);
        benchmark::RegisterBenchmark(("BM_Blit/DSna/" + size).c_str(), BM_Blit, s.w, s.h, DSna);
        benchmark::RegisterBenchmark(("BM_Blit/SRCPAINT/" + size).c_str(), BM_Blit, s.w, s.h, SRCPAINT);
        benchmark::RegisterBenchmark(("BM_Blit/MaskedPair/" + size).c_str(), BM_MaskedPair, s.w, s.h);
        benchmark::RegisterBenchmark(("BM_Blit/MaskedPair1/" + size).c_str(), BM_MaskedPair1, s.w, s.h);
        benchmark::RegisterBenchmark(("BM_Blit/MaskAnd1/" + size).c_str(), BM_MaskAnd1, s.w, s.h);
        benchmark::RegisterBenchmark(("BM_Memcpy1/" + size).c_str(), BM_Memcpy1, s.w, s.h);
        benchmark::RegisterBenchmark(("BM_Fill1/" + size).c_str(), BM_Fill1, s.w, s.h);
        benchmark::RegisterBenchmark(("BM_Blit/Or1/" + size).c_str(), BM_Or1, s.w, s.h);
        benchmark::RegisterBenchmark(("BM_Stretch/" + size).c_str(), BM_Stretch, s.w, s.h);
    }
}

} // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
