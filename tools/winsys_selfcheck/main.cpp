// winsys_selfcheck: one window painted in a known colour, a 100 ms timer and a message loop. It ends on
// the quit (the script's `end`, the close box), or by itself after a second when no script drives it.
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "platform/WindowSurfaces.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Startup registers a window class, creates and paints the window, then starts the timer and pumps
// messages until a quit arrives. The window procedure routes paint requests to the drawing code
// and counts timer ticks in a shared counter. That counter limits an unscripted run and also
// decides the exit code, so a run passes only if a timer message was delivered.
constexpr COLORREF kBackground = RGB(0x20, 0x80, 0xC0);
constexpr COLORREF kMarker = RGB(0xFF, 0xFF, 0x00);
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;
constexpr UINT_PTR kTickTimer = 1;
constexpr int kTicksWithoutScript = 10;

int ticks = 0;
bool scripted = false;

// Writes three bytes per pixel in blue, green, red order, so kBackground is stored as C0 80 20.
// Right and bottom are exclusive. Nothing is clipped here: the rectangle must already lie inside
// the surface.
void Fill(KSurface& surface, RECT r, COLORREF colour) {
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* p = surface.Row(y) + r.left * 3;
        for (LONG x = r.left; x < r.right; ++x, p += 3) {
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
}

// Paints straight into the window's surface: the background, and a 10x10 marker at (10,10).
void PaintClient(HWND hwnd) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    POINT origin;
    RECT client;
    if (KSurface* surface = GetWindowDrawSurface(hwnd, &origin, &client)) {
        Fill(*surface, client, kBackground);
        // The marker is offset by origin because the surface coordinates need not start at the
        // client corner.
        Fill(*surface, RECT{origin.x + 10, origin.y + 10, origin.x + 20, origin.y + 20}, kMarker);
        MarkWindowSurfaceDamaged(hwnd, client);
    }
    // Runs even when no surface was returned, to pair with BeginPaint.
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK SelfCheckProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintClient(hwnd);
        return 0;
    case WM_TIMER:
        // The increment precedes the scripted test, so scripted runs count ticks too. Unscripted,
        // the tenth tick at 100 ms quits after about a second.
        if (wParam == kTickTimer && ++ticks >= kTicksWithoutScript && !scripted) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace

int main() {
    scripted = std::getenv("QRV_SCRIPT") != nullptr;
    WNDCLASSA wc;
    wc.lpfnWndProc = &SelfCheckProc;
    wc.hCursor = LoadCursorA(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = "QRVSelfCheck";
    if (!RegisterClassA(&wc)) {
        std::fprintf(stderr, "winsys_selfcheck: cannot register the window class\n");
        return 1;
    }
    RECT frame{0, 0, kClientWidth, kClientHeight};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Grows the client rectangle to the outer frame; left and top can turn negative, hence the
    // subtractions below.
    AdjustWindowRect(&frame, style, FALSE);
    HWND hwnd =
        CreateWindowExA(0, "QRVSelfCheck", "winsys self-check", style, 40, 30, frame.right - frame.left,
                        frame.bottom - frame.top, HWND(), HMENU(), HINSTANCE(), nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "winsys_selfcheck: cannot create the window\n");
        return 1;
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetTimer(hwnd, kTickTimer, 100, nullptr);
    MSG msg;
    // Zero means WM_QUIT and -1 an error; both end the loop.
    while (GetMessageA(&msg, HWND(), 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    std::printf("winsys_selfcheck: %d timer ticks\n", ticks);
    return ticks > 0 ? 0 : 1;
}
