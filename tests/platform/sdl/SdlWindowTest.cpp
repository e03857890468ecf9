/*
 * Runs the SDL backend on a real display and checks both directions. Surfaces go out through
 * Present and are read back with ReadSdlWindowPixels; events pushed into SDL's queue come in
 * through PumpInput and are noted as text by a recording sink. Some tests hold a backend
 * themselves and hand it window notices, others install it with ResetWindowSystem and work through
 * the Win32 calls. SDL's windows and its queue belong to the whole process, so tests search for
 * window ids and clear the sink of what showing a window caused before they push events.
 */
#include "platform/WinUser.h"
#include "platform/WindowSurfaces.h"
#include "platform/backends/sdl/SdlBackend.h"
#include "platform/dialogs/WinDialogs.h"
#include "platform/winsys/WindowSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Keeps one connection to the display for the whole program: Xvfb starts over when its last client
// leaves, and a backend that connects while it does so finds no display.
class KDisplayConnection : public ::testing::Environment {
public:
    // SDL counts the starts of a subsystem, so this one holds video open until TearDown gives it
    // back.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
// Registered while globals are set up, before any test runs. GoogleTest owns the object and
// deletes it.
const ::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new KDisplayConnection);

// Blue first, as the bytes lie in a surface: KColour{0, 0, 0xFF} is red.
struct KColour {
    uint8_t b, g, r;
};

KSurface MakeSurface(int width, int height) {
    KSurface surface;
    surface.width = width;
    surface.height = height;
    surface.stride = KSurface::StrideFor(width);
    // The rows start out black, padding included. The cast makes the multiplication run in size_t
    // instead of int.
    surface.pixels.assign(static_cast<size_t>(surface.stride) * height, 0);
    return surface;
}

// Right and bottom are exclusive. Nothing is clipped, so the rectangle must lie within the
// surface.
void Fill(KSurface& surface, const RECT& r, KColour colour) {
    for (LONG y = r.top; y < r.bottom; ++y) {
        // Three bytes a pixel; each row is looked up anew because padding may follow the last
        // pixel.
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
    // The size is compared first because the loops below take it for granted: a larger picture
    // would lead them past the end of the surface.
    if (shown.width != surface.width * scale || shown.height != surface.height * scale)
        return "shown " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            // Whole division maps a block of shown pixels to one surface pixel: at zoom 2, columns
            // 4 and 5 both belong to column 2.
            const uint8_t* want = surface.Row(y / scale) + 3 * (x / scale);
            const uint8_t* got = shown.Row(y) + 3 * x;
            if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) {
                char where[96];
                // Printed as red, green, blue, the reverse of the order in memory.
                std::snprintf(where, sizeof where, "at %d,%d: want %02x%02x%02x, got %02x%02x%02x", x, y,
                              want[2], want[1], want[0], got[2], got[1], got[0]);
                return where;
            }
        }
    }
    return {};
}

// Describes a window by its client rectangle in virtual screen coordinates, with a frame of 4
// pixels around it and 22 above for the caption. The backend tests use it in place of a window
// made by the window system.
KWindowNotice ShownWindow(HWND hwnd, const RECT& client) {
    KWindowNotice notice;
    notice.hwnd = hwnd;
    notice.index = 0;
    notice.className = "SdlWindowTest";
    notice.title = "Present test \xE9";
    notice.windowRect = RECT{client.left - 4, client.top - 22, client.right + 4, client.bottom + 4};
    notice.clientRect = client;
    notice.innerRect = client; // no scroll bars
    notice.visible = true;
    return notice;
}

// The parameter is the zoom.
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
    // The second part ends exactly at the right and bottom edges, where a slip in row length or
    // rounding would show.
    RECT parts[] = {{5, 3, 20, 11}, {50, 30, 61, 37}};
    Fill(surface, parts[0], KColour{0xFF, 0x00, 0x00});
    Fill(surface, parts[1], KColour{0x00, 0xFF, 0x40});
    // Only the two parts are handed over, yet the whole window is compared below, so the rest must
    // have survived from the first Present.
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
    notice.clientRect = notice.innerRect = RECT{10, 10, 58, 34};
    // The backend hears of the new size before a surface of that size is presented.
    backend->WindowMoved(notice);
    KSurface large = MakeSurface(48, 24);
    Fill(large, RECT{0, 0, 48, 24}, KColour{0x20, 0x40, 0x60});
    // One pixel is reported as damaged, while the comparison covers all of them. A backend that
    // copied only the damage would leave the rest of the larger window wrong.
    RECT corner{0, 0, 1, 1};
    backend->Present(hwnd, large, &corner, 1);

    KSurface shown;
    ASSERT_TRUE(ReadSdlWindowPixels(*backend, hwnd, shown));
    EXPECT_EQ(FirstDifference(large, shown, scale), "");
}

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// PeekMessageA never waits, so this returns as soon as the queue is empty; whatever arrives later
// stays for the next call.
void DispatchAllPending() {
    MSG msg;
    while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

TEST_P(SdlBackendPresent, WhatAWindowDrawsReachesItsSdlWindow) {
    const int scale = GetParam();
    KBackendConfig config;
    config.scale = scale;
    // The window system takes over the backend here, so the test reaches it through GetBackend
    // afterwards.
    ResetWindowSystem(CreateSdlBackend(config), KScreenInfo{});
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = "SdlWindowTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "SdlWindowTest", "Colour", WS_OVERLAPPEDWINDOW, 60, 50, 150, 110, HWND(),
                                HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    // Messages from creating and showing the window are handled first, so that their painting
    // cannot cover the colours drawn below.
    DispatchAllPending();

    RECT client{};
    // The client rectangle comes back in the surface's own coordinates, which is why it can be
    // passed to Fill as it is.
    KSurface* surface = GetWindowDrawSurface(hwnd, nullptr, &client);
    ASSERT_NE(surface, nullptr);
    Fill(*surface, client, KColour{0x30, 0xC0, 0x90});
    RECT band{client.left, client.top + 4, client.right, client.top + 9};
    Fill(*surface, band, KColour{0xFF, 0x20, 0x00});
    // Writing into the pixels tells nobody. Without this mark the window system would not know
    // that there is something to present.
    MarkWindowSurfaceDamaged(hwnd, client);
    DispatchAllPending(); // the queue presents what is damaged

    KSurface shown;
    ASSERT_TRUE(ReadSdlWindowPixels(GetBackend(), hwnd, shown));
    EXPECT_EQ(FirstDifference(*surface, shown, scale), "");
    DestroyWindow(hwnd);
}

// What the backend told the window system, one line a call, for comparing with what a test expects.
class KRecordingSink : public KInputSink {
public:
    std::vector<std::string> calls;

    // Key lines read: kind, virtual key, scan code, extended as 0 or 1.
    void KeyDown(UINT vk, UINT scanCode, bool extended) override { Note("down", vk, scanCode, extended); }
    void KeyUp(UINT vk, UINT scanCode, bool extended) override { Note("up", vk, scanCode, extended); }
    void Char(BYTE ch) override { Note("char", ch, 0, 0); }
    void MouseMove(POINT p) override { Note("move", p.x, p.y, 0); }
    // The last number is the KMouseButton value, after the position; the right button shows as 1
    // in the pointer test.
    void MouseButton(KMouseButton b, bool down, POINT p) override {
        Note(down ? "press" : "release", p.x, p.y, static_cast<int>(b));
    }
    void MouseWheel(POINT p, int delta) override { Note("wheel", p.x, p.y, delta); }
    void CloseRequested(HWND w) override { Note("close", static_cast<int>(w.id), 0, 0); }
    // The window is left out of the line, so a test cannot tell from it which window was meant.
    void ResizeRequested(HWND, int width, int height) override { Note("size", width, height, 0); }
    void FocusChanged(HWND, bool) override {} // the display's window manager decides these
    void DialogAnswer(int button, const std::string&) override { Note("answer", button, 0, 0); }
    void EndRequested(const std::string&) override { Note("end", 0, 0, 0); }

private:
    // Each line has a word and three numbers, with zeros where a call has fewer, so expected lines
    // can be written out by hand.
    void Note(const char* what, long a, long b, long c) {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c));
    }
};

// Gives the lowest id in use, which is the right one only while a single window exists. SDL counts
// ids from 1, so 0 can stand for none.
Uint32 SdlIdOfOnlyWindow() {
    for (Uint32 id = 1; id < 1000; ++id) {
        if (SDL_GetWindowFromID(id))
            return id;
    }
    return 0;
}

void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint32 windowId) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = windowId;
    // SDL carries the direction twice, in the type and in the state, and a real event has both
    // agreeing.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    // SDL copies the event into its queue, so the local one may go.
    SDL_PushEvent(&e);
}

TEST(SdlBackendInput, PointerPlacesAreOnTheVirtualScreenAtTheZoom) {
    KBackendConfig config;
    config.scale = 2;
    std::unique_ptr<KBackend> backend = CreateSdlBackend(config);
    backend->WindowShown(ShownWindow(HWND(5u), RECT{40, 30, 140, 110}));
    const Uint32 id = SdlIdOfOnlyWindow();
    KRecordingSink sink;
    // Showing the window can put events of its own into the queue. They are pumped and dropped
    // first, so that only the pushed ones are compared.
    backend->PumpInput(sink);
    sink.calls.clear();

    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = 21;
    e.motion.y = 9;
    SDL_PushEvent(&e);
    // The event is a union, so it is emptied before each new kind; otherwise fields of the last
    // one would show through.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_RIGHT;
    // At zoom 2 this is -1.5, which must round down to -2 and give 40 - 2 = 38. Cutting it towards
    // zero would give 39.
    e.button.x = -3; // dragged out past the left edge
    e.button.y = 4;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    // Two notches towards the user at 120 each make the -240 expected below.
    e.wheel.y = -2;
    e.wheel.mouseX = 10;
    e.wheel.mouseY = 10;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    backend->PumpInput(sink);

    // The motion at 21, 9 is halved to 10, 4 and added to the client corner at 40, 30. The close
    // line carries the HWND's id, 5, not SDL's window id.
    const std::vector<std::string> expected = {"move 50 34 0", "press 38 32 1", "wheel 45 35 -240",
                                               "close 5 0 0"};
    EXPECT_EQ(sink.calls, expected);
}

// The colour at (x, y) of pixels read from a window.
KColour PixelAt(const KSurface& shown, int x, int y) {
    const uint8_t* p = shown.Row(y) + 3 * x;
    return KColour{p[0], p[1], p[2]};
}

bool operator==(const KColour& a, const KColour& b) {
    return a.b == b.b && a.g == b.g && a.r == b.r;
}

TEST(SdlBackendScreen, AWindowCoveringTheVirtualScreenFillsTheDesktopScaledToFit) {
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    // The positions below are worked out for this one size of desktop and would be wrong on
    // another.
    if (desktop.w != 1280 || desktop.h != 1024)
        GTEST_SKIP() << "written for a 1280x1024 display, as CI's Xvfb has";
    // The virtual screen of 1024 x 768 shows 1280 x 960 on the desktop, 32 rows of black above and below.
    ResetWindowSystem(CreateSdlBackend(KBackendConfig{}), KScreenInfo{});
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    KBackend& backend = GetBackend();
    const HWND full(11u), other(12u);
    KWindowNotice covering = ShownWindow(full, RECT{0, 0, 1024, 768});
    // The window has no frame here: it is the screen and nothing more.
    covering.windowRect = covering.innerRect;
    backend.WindowShown(covering);
    backend.WindowShown(ShownWindow(other, RECT{100, 100, 300, 200}));
    KSurface surface = MakeSurface(1024, 768);
    // Left half red, right half blue, and a green square from 100 to 200 whose edges show whether
    // the picture is scaled and placed correctly.
    Fill(surface, RECT{0, 0, 512, 768}, KColour{0, 0, 0xFF});
    Fill(surface, RECT{512, 0, 1024, 768}, KColour{0xFF, 0, 0});
    Fill(surface, RECT{100, 100, 200, 200}, KColour{0, 0xFF, 0});
    RECT all{0, 0, 1024, 768};
    backend.Present(full, surface, &all, 1);
    // The display makes the window full-screen in its own time; the backend shows it again then.
    KRecordingSink sink;
    // Pumps for about 200 ms, since the change to full screen is answered by the display through
    // events.
    for (int i = 0; i < 20; ++i) {
        backend.PumpInput(sink);
        SDL_Delay(10);
    }
    KSurface shown;
    ASSERT_TRUE(ReadSdlWindowPixels(backend, full, shown));
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 1024);
    EXPECT_TRUE(PixelAt(shown, 640, 10) == (KColour{0, 0, 0})) << "black above";
    EXPECT_TRUE(PixelAt(shown, 640, 1000) == (KColour{0, 0, 0})) << "black below";
    // Row 33 is the second row under the black band, so this also catches a band that is too high.
    EXPECT_TRUE(PixelAt(shown, 10, 33) == (KColour{0, 0, 0xFF}));
    EXPECT_TRUE(PixelAt(shown, 1270, 990) == (KColour{0xFF, 0, 0}));
    // The zoom is 1280 / 1024 = 1.25, so 187 / 1.25 is about 150, inside the green square. The
    // next check, 260 / 1.25 = 208, lies just past it.
    EXPECT_TRUE(PixelAt(shown, 187, 32 + 187) == (KColour{0, 0xFF, 0})) << "(150, 150) of the screen";
    EXPECT_TRUE(PixelAt(shown, 260, 32 + 260) == (KColour{0, 0, 0xFF})) << "(208, 208) of the screen";

    int x = 0, y = 0, w = 0, h = 0;
    SDL_Window* otherWindow = nullptr;
    // Ids say nothing about which window is which, so the other one is found by not being
    // full-screen.
    for (Uint32 id = 1; id < 1000 && !otherWindow; ++id)
        if (SDL_Window* found = SDL_GetWindowFromID(id);
            found && !(SDL_GetWindowFlags(found) & SDL_WINDOW_FULLSCREEN_DESKTOP))
            otherWindow = found;
    ASSERT_NE(otherWindow, nullptr);
    SDL_GetWindowPosition(otherWindow, &x, &y);
    SDL_GetWindowSize(otherWindow, &w, &h);
    // The corner 100, 100 goes to 125 and 32 + 125 = 157, and the size 200 by 100 grows to 250 by
    // 125.
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{125, 157, 250, 125}))
        << "placed and scaled alike";

    sink.calls.clear();
    // The first point is the middle: 640 / 1.25 = 512 and (512 - 32) / 1.25 = 384. The second lies
    // in the black band: (10 - 32) / 1.25 = -17.6 becomes -18, above the virtual screen and not
    // held to its edge.
    for (const auto& [px, py] : {std::pair{640, 512}, std::pair{5, 10}}) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        for (Uint32 id = 1; id < 1000; ++id)
            if (SDL_Window* found = SDL_GetWindowFromID(id);
                found && (SDL_GetWindowFlags(found) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
                e.motion.windowID = id;
        e.motion.x = px;
        e.motion.y = py;
        SDL_PushEvent(&e);
    }
    backend.PumpInput(sink);
    const std::vector<std::string> expected = {"move 512 384 0", "move 4 -18 0"};
    EXPECT_EQ(sink.calls, expected) << "pointer positions are mapped back";

    // Once no window covers the screen, the others show where they are again.
    backend.WindowHidden(covering);
    // With the covering window hidden the scale is 1 again and the black band no longer counts, so
    // place and size are those of the notice.
    SDL_GetWindowPosition(otherWindow, &x, &y);
    SDL_GetWindowSize(otherWindow, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{100, 100, 200, 100}));
    // These windows were made from notices alone and the window system does not know them, so the
    // test has to tell the backend itself that they are gone.
    backend.WindowDestroyed(covering);
    backend.WindowDestroyed(ShownWindow(other, RECT{100, 100, 300, 200}));
}

// Filled in by the timer that runs inside the message box's modal loop.
struct KBoxSeen {
    HWND box;
    bool shown = false;
};
// A timer procedure is given no data of the caller's, so the result is passed through a global.
KBoxSeen boxSeen;

// Should Enter go astray, the box ends with an answer of its own instead of waiting forever.
void CALLBACK GiveUpOnTheBox(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until it is killed, so each of the two procedures stops its own first.
    KillTimer(HWND(), id);
    // IDABORT is not a button of this box, so the comparison with IDOK fails clearly instead of
    // the test hanging.
    EndDialog(boxSeen.box, IDABORT);
}

// Inside the box: note whether it is a real window of its own on the display, then press Enter there as
// the user would, through SDL's queue.
void CALLBACK PressEnterInTheBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(HWND(), id);
    // Set before Enter is pressed, so that the way out exists by the time it may be needed.
    SetTimer(HWND(), 0, 5000, &GiveUpOnTheBox);
    // The message box is modal and should be the active window by now; the test checks afterwards
    // that it is not the owner.
    boxSeen.box = GetActiveWindow();
    KSurface shown;
    boxSeen.shown = ReadSdlWindowPixels(GetBackend(), boxSeen.box, shown) && shown.width > 0;
    // The events name no SDL window, and Enter still has to reach the box.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, 0);
    PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN, 0);
}

TEST(SdlBackendInput, AMessageBoxIsAWindowOfItsOwnAndEnterTakesItsDefault) {
    ResetWindowSystem(CreateSdlBackend(KBackendConfig{}), KScreenInfo{});
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = "SdlBoxOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND owner = CreateWindowExA(0, "SdlBoxOwner", "Owner", WS_OVERLAPPEDWINDOW, 60, 50, 300, 200, HWND(),
                                 HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(owner);
    ShowWindow(owner, SW_SHOW);
    DispatchAllPending();

    boxSeen = KBoxSeen{};
    // The timer must be set before MessageBoxA, which returns only once the box has been answered.
    // The box's own loop then runs the procedure.
    SetTimer(HWND(), 0, 200, &PressEnterInTheBox);
    // OK is the first button of MB_OKCANCEL and so the default that Enter takes.
    EXPECT_EQ(MessageBoxA(owner, "Go on?", "Question", MB_OKCANCEL), IDOK);
    EXPECT_TRUE(boxSeen.box);
    EXPECT_NE(boxSeen.box, owner);
    EXPECT_TRUE(boxSeen.shown) << "the box has no window on the display";
    // The handle was noted while the box was open; by now the window must have been destroyed.
    EXPECT_FALSE(IsWindow(boxSeen.box));
    DestroyWindow(owner);
}

TEST(SdlBackendInput, WakeFromAnotherThreadEndsAWaitWithoutDeadline) {
    std::unique_ptr<KBackend> backend = CreateSdlBackend(KBackendConfig{});
    // The wake may come before the wait has begun or during it. Either way the wait must end, so
    // an early wake has to be remembered.
    std::thread poster([&] { backend->Wake(); });
    backend->WaitForInput(std::nullopt); // would hang if the wake were lost
    // A thread must be joined before its object goes out of scope, or the program is terminated.
    poster.join();
    KRecordingSink sink;
    backend->PumpInput(sink);
    // The wake only ends the wait; it must not turn up as input.
    EXPECT_TRUE(sink.calls.empty());
}

// Runs each SdlBackendPresent test once at actual size and once at double size.
INSTANTIATE_TEST_SUITE_P(Zoom, SdlBackendPresent, ::testing::Values(1, 2));

TEST(SdlBackend, ReadsNothingFromAWindowNeverShown) {
    std::unique_ptr<KBackend> backend = CreateSdlBackend(KBackendConfig{});
    KSurface shown;
    // The backend was never told of this handle, so the read must report failure instead of giving
    // back a picture.
    EXPECT_FALSE(ReadSdlWindowPixels(*backend, HWND(3u), shown));
}

} // namespace
