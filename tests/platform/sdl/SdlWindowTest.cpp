#include "platform/WinUser.h"
#include "platform/WindowSurfaces.h"
#include "platform/backends/sdl/SdlBackend.h"
#include "platform/winsys/WindowSystem.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct KColour {
    uint8_t b, g, r;
};

KSurface MakeSurface(int width, int height) {
    KSurface surface;
    surface.width = width;
    surface.height = height;
    surface.stride = KSurface::StrideFor(width);
    surface.pixels.assign(static_cast<size_t>(surface.stride) * height, 0);
    return surface;
}

void Fill(KSurface& surface, const RECT& r, KColour colour) {
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* p = surface.Row(y) + 3 * r.left;
        for (LONG x = r.left; x < r.right; ++x, p += 3) {
            p[0] = colour.b;
            p[1] = colour.g;
            p[2] = colour.r;
        }
    }
}

// Empty when every shown pixel is the surface pixel under it at the zoom; else where the first one differs.
std::string FirstDifference(const KSurface& surface, const KSurface& shown, int scale) {
    if (shown.width != surface.width * scale || shown.height != surface.height * scale)
        return "shown " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const uint8_t* want = surface.Row(y / scale) + 3 * (x / scale);
            const uint8_t* got = shown.Row(y) + 3 * x;
            if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) {
                char where[96];
                std::snprintf(where, sizeof where, "at %d,%d: want %02x%02x%02x, got %02x%02x%02x", x, y,
                              want[2], want[1], want[0], got[2], got[1], got[0]);
                return where;
            }
        }
    }
    return {};
}

KWindowNotice ShownWindow(HWND hwnd, const RECT& client) {
    KWindowNotice notice;
    notice.hwnd = hwnd;
    notice.index = 0;
    notice.className = "SdlWindowTest";
    notice.title = "Present test \xE9";
    notice.windowRect = RECT{client.left - 4, client.top - 22, client.right + 4, client.bottom + 4};
    notice.clientRect = client;
    notice.visible = true;
    return notice;
}

class SdlBackendPresent : public ::testing::TestWithParam<int> {};

TEST_P(SdlBackendPresent, ShowsTheSurfaceZoomedAfterWholeAndPartialUpdates) {
    const int scale = GetParam();
    KBackendConfig config;
    config.scale = scale;
    std::unique_ptr<KBackend> backend = CreateSdlBackend(config);
    const HWND hwnd(7u);
    const int width = 61, height = 37; // rows that need padding
    backend->WindowShown(ShownWindow(hwnd, RECT{40, 30, 40 + width, 30 + height}));

    KSurface surface = MakeSurface(width, height);
    RECT all{0, 0, width, height};
    Fill(surface, all, KColour{0x10, 0x80, 0xF0});
    backend->Present(hwnd, surface, &all, 1);
    RECT parts[] = {{5, 3, 20, 11}, {50, 30, 61, 37}};
    Fill(surface, parts[0], KColour{0xFF, 0x00, 0x00});
    Fill(surface, parts[1], KColour{0x00, 0xFF, 0x40});
    backend->Present(hwnd, surface, parts, 2);

    KSurface shown;
    ASSERT_TRUE(ReadSdlWindowPixels(*backend, hwnd, shown));
    EXPECT_EQ(FirstDifference(surface, shown, scale), "");
}

TEST_P(SdlBackendPresent, ANewSurfaceSizeIsShownWhole) {
    const int scale = GetParam();
    KBackendConfig config;
    config.scale = scale;
    std::unique_ptr<KBackend> backend = CreateSdlBackend(config);
    const HWND hwnd(9u);
    KWindowNotice notice = ShownWindow(hwnd, RECT{10, 10, 42, 26});
    backend->WindowShown(notice);
    KSurface small = MakeSurface(32, 16);
    RECT smallAll{0, 0, 32, 16};
    Fill(small, smallAll, KColour{0, 0, 0xFF});
    backend->Present(hwnd, small, &smallAll, 1);

    // A resize damages nothing of its own, but all the texture must be filled again.
    notice.clientRect = RECT{10, 10, 58, 34};
    backend->WindowMoved(notice);
    KSurface large = MakeSurface(48, 24);
    Fill(large, RECT{0, 0, 48, 24}, KColour{0x20, 0x40, 0x60});
    RECT corner{0, 0, 1, 1};
    backend->Present(hwnd, large, &corner, 1);

    KSurface shown;
    ASSERT_TRUE(ReadSdlWindowPixels(*backend, hwnd, shown));
    EXPECT_EQ(FirstDifference(large, shown, scale), "");
}

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void DispatchAllPending() {
    MSG msg;
    while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

TEST_P(SdlBackendPresent, WhatAWindowDrawsReachesItsSdlWindow) {
    const int scale = GetParam();
    KBackendConfig config;
    config.scale = scale;
    ResetWindowSystem(CreateSdlBackend(config), KScreenInfo{});
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = "SdlWindowTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "SdlWindowTest", "Colour", WS_OVERLAPPEDWINDOW, 60, 50, 150, 110, HWND(),
                                HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    DispatchAllPending();

    RECT client{};
    KSurface* surface = GetWindowDrawSurface(hwnd, nullptr, &client);
    ASSERT_NE(surface, nullptr);
    Fill(*surface, client, KColour{0x30, 0xC0, 0x90});
    RECT band{client.left, client.top + 4, client.right, client.top + 9};
    Fill(*surface, band, KColour{0xFF, 0x20, 0x00});
    MarkWindowSurfaceDamaged(hwnd, client);
    DispatchAllPending(); // the queue presents what is damaged

    KSurface shown;
    ASSERT_TRUE(ReadSdlWindowPixels(GetBackend(), hwnd, shown));
    EXPECT_EQ(FirstDifference(*surface, shown, scale), "");
    DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(Zoom, SdlBackendPresent, ::testing::Values(1, 2));

TEST(SdlBackend, ReadsNothingFromAWindowNeverShown) {
    std::unique_ptr<KBackend> backend = CreateSdlBackend(KBackendConfig{});
    KSurface shown;
    EXPECT_FALSE(ReadSdlWindowPixels(*backend, HWND(3u), shown));
}

} // namespace
