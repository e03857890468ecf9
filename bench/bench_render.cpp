// The translucent 24-bit copy and the tint of a whole page, through the graphics context on DIB sections.
#include "player/QRVPlayer.h"
#include "render/QRVBitmapBackend.h"
#include "render/QRVGraphicsContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The application as the player runs it, with the MMX flag of the processor.
class KBenchPlayer : public QRVPlayer {
public:
    // The benchmarks construct this object before their surfaces, so processor detection has run
    // before any drawing and the application outlives the contexts.
    KBenchPlayer() { DetectMmx(); }
    int RequestExit(QRVObjectAction&) override { return 0; }
    QRVCompiledFileOpener* GetCompiledFileOpener() override { return nullptr; }
    HINSTANCE GetInstanceHandle() override { return HINSTANCE(); }
    bool ConfirmInternetConnection() override { return false; }
    QRVPlayerPublication* GetPublication() override { return nullptr; }
};

// A 24-bit top-down DIB section that its context locks without copying, as bitmap surfaces do.
class KBenchSurface : public QRVBitmapBackend {
public:
    KBenchSurface(int w, int h, uint8_t seed) : m_Width(w), m_Height(h) {
        m_Header.biSize = sizeof(BITMAPINFOHEADER);
        m_Header.biWidth = w;
        m_Header.biHeight = -h;
        m_Header.biPlanes = 1;
        m_Header.biBitCount = 24;
        m_DC = CreateCompatibleDC(HDC());
        void* bits = nullptr;
        m_Bitmap = CreateDIBSection(m_DC, reinterpret_cast<BITMAPINFO*>(&m_Header), DIB_RGB_COLORS, &bits,
                                    HANDLE(), 0);
        m_Bits = static_cast<uint8_t*>(bits);
        m_Previous = SelectObject(m_DC, m_Bitmap);
        // Rows are padded to four bytes, as in the DIB section: a width of 5 gives 18 & ~3 = 16.
        // The fill covers the padding too, and the seed makes the source and target contents
        // differ.
        const size_t bytes = size_t((w * 3 + 3) & ~3) * h;
        for (size_t i = 0; i < bytes; ++i)
            m_Bits[i] = uint8_t(i * 7 + seed);
        // The context receives this object as its backend, so it is made last, once the DC, bitmap
        // and pixel pointer are set.
        context = std::make_unique<QRVGraphicsContext>(m_DC, this);
    }
    ~KBenchSurface() override {
        // The context uses the DC, so it is released explicitly before the DC goes. Left to member
        // destruction, it would be released only after this body had deleted the DC and bitmap.
        context.reset();
        SelectObject(m_DC, m_Previous);
        DeleteDC(m_DC);
        DeleteObject(m_Bitmap);
    }
    int32_t GetDepth() override { return 24; }
    // Hands out the section's own pixels, so writes through the pointer land directly in the
    // bitmap. The rectangle is set to the whole surface whatever came in. Only maskBits may be
    // null; the other two pointers are written unconditionally.
    void LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header, QRVRect& rect) override {
        *bits = m_Bits;
        *header = &m_Header;
        if (maskBits)
            *maskBits = nullptr;
        rect = QRVRect(0, 0, m_Width, m_Height);
    }
    // The surface has no mask, which callers see as null bits and a null header.
    void LockMaskBits(uint8_t** maskBits, BITMAPINFOHEADER** maskHeader, QRVRect& rect) override {
        *maskBits = nullptr;
        *maskHeader = nullptr;
        rect = QRVRect(0, 0, m_Width, m_Height);
    }
    // Nothing to write back, since LockBits made no copy.
    void UnlockBits(bool) override {}

    std::unique_ptr<QRVGraphicsContext> context;

private:
    int m_Width, m_Height;
    BITMAPINFOHEADER m_Header;
    HDC m_DC;
    HBITMAP m_Bitmap;
    HGDIOBJ m_Previous;
    uint8_t* m_Bits = nullptr;
};

// The iteration count is widened first, which keeps the whole product in 64 bits. At 1600 x 1200 a
// round is 5,760,000 bytes, so 373 rounds would already overflow a 32-bit int. Row padding is not
// counted.
void Report(benchmark::State& state, int w, int h) {
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 3);
}

void BM_Blend(benchmark::State& state, int w, int h) {
    KBenchPlayer app;
    KBenchSurface source(w, h, 1), target(w, h, 2);
    const QRVRect all(0, 0, w, h);
    for (auto _ : state) {
        source.context->BlendBlit(*target.context, nullptr, all, all, 100);
        // Makes the compiler treat the pixels as read, so the writes cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
    Report(state, w, h);
}

void BM_Tint(benchmark::State& state, int w, int h) {
    KBenchPlayer app;
    KBenchSurface target(w, h, 3);
    const QRVRect all(0, 0, w, h);
    for (auto _ : state) {
        target.context->TintRect(all, RGB(20, 40, 60), 100);
        benchmark::ClobberMemory();
    }
    Report(state, w, h);
}

} // namespace

int main(int argc, char** argv) {
    // Registered at run time because the size is part of the name, as in BM_Blend/800x600, and is
    // passed on as arguments. This must come before RunSpecifiedBenchmarks, which runs only what
    // is registered by then.
    for (auto [w, h] : {std::pair{800, 600}, std::pair{1600, 1200}}) {
        const std::string size = "/" + std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark(("BM_Blend" + size).c_str(), BM_Blend, w, h)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Tint" + size).c_str(), BM_Tint, w, h)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
