// The interface between the window system and a backend (SDL2 or headless): clock, input, output.
#pragma once

#include "platform/Surface.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The virtual screen that windows lie on; the same on both backends so that placement agrees.
struct KScreenInfo {
    int32_t width = 1024;
    int32_t height = 768;
    int32_t bitsPerPixel = 24; // 8, 16 or 24
};

// Reads "WIDTHxHEIGHTxBITS"; false for anything else (sizes 1..32768, bits 8, 16 or 24).
bool ParseScreenSpec(const std::string& text, KScreenInfo& screen);
// The screen of the running backend (QRV_SCREEN, default 1024x768x24).
const KScreenInfo& GetScreenInfo();

// What the backend learns about a top-level window when it is shown, moved, retitled or hidden.
struct KWindowNotice {
    HWND hwnd;
    int index = -1; // order in which top-level windows were first shown; message-only windows never count
    std::string className;
    std::string title;
    RECT windowRect; // screen coordinates, frame included
    RECT clientRect; // screen coordinates of the client area
    RECT innerRect;  // screen coordinates of the client area with the scroll bars: what the surface holds
    bool visible = false;
    bool topmost = false; // WS_EX_TOPMOST: stays above the windows that are not
};

// A cursor picture from a file: 32-bit pixels 0xAARRGGBB, top-down, with its hot spot. Pixels a cursor
// would invert on the screen come as opaque black, which colour cursors can show.
struct KCursorImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> argb;
};

// Mouse buttons as the backends report them.
enum class KMouseButton { Left, Right, Middle };

// The window system's side: the backend calls these from PumpInput, on the queue's own thread, and the
// window system turns them into window messages. Coordinates are screen pixels.
class KInputSink {
public:
    virtual ~KInputSink() = default;
    // A key went down (repeat when it was already down) or up; vk is a Windows virtual-key code.
    virtual void KeyDown(UINT vk, UINT scanCode, bool extended) = 0;
    virtual void KeyUp(UINT vk, UINT scanCode, bool extended) = 0;
    // A character typed, in code page 1252, delivered as WM_CHAR to the focus window.
    virtual void Char(BYTE ch) = 0;
    virtual void MouseMove(POINT screen) = 0;
    virtual void MouseButton(KMouseButton button, bool down, POINT screen) = 0;
    // A wheel turn in WHEEL_DELTA units (120 a notch), positive away from the user.
    virtual void MouseWheel(POINT screen, int delta) = 0;
    // The close box of a top-level window: arrives as WM_SYSCOMMAND / SC_CLOSE.
    virtual void CloseRequested(HWND topLevel) = 0;
    // The user dragged a top-level window's frame until its client area was this size.
    virtual void ResizeRequested(HWND topLevel, int clientWidth, int clientHeight) = 0;
    // The backend's window gained or lost the keyboard focus.
    virtual void FocusChanged(HWND topLevel, bool gained) = 0;
    // The answer for the next dialog or message box: IDOK, IDCANCEL, IDYES or IDNO, and text for its
    // first edit field.
    virtual void DialogAnswer(int button, const std::string& text) = 0;
    // The backend wants the run to end through the program's normal quit (script's `end`).
    virtual void EndRequested(const std::string& reason) = 0;
};

// A backend. The window system owns exactly one; every call comes from the queue's thread except Wake.
class KBackend {
public:
    virtual ~KBackend() = default;
    virtual const char* Name() const = 0;

    // The clock in unsigned 32-bit milliseconds, wrapping (monotonic on SDL, virtual when headless).
    virtual DWORD Now() = 0;
    // The program read the clock (timeGetTime); the headless backend moves its clock 1 ms per long spin.
    virtual void NoteProgramClockRead() {}
    // A PeekMessage found nothing; the headless backend moves its clock 1 ms.
    virtual void NoteEmptyPeek() {}
    // The program slept: the headless backend moves its clock, SDL really sleeps.
    virtual void Sleep(DWORD ms) = 0;

    // Delivers all input that is due by now into the window system.
    virtual void PumpInput(KInputSink& sink) = 0;
    // Blocks until input is available, Wake() is called, or the deadline (a clock time) comes. Headless:
    // moves the virtual clock to the earliest of the deadline and its own next scripted event.
    virtual void WaitForInput(std::optional<DWORD> deadline) = 0;
    // Ends a WaitForInput early; safe from any thread (PostMessage from another thread).
    virtual void Wake() = 0;

    // Top-level windows: shown (first time or again), moved or resized, retitled, hidden, destroyed.
    virtual void WindowShown(const KWindowNotice& window) = 0;
    virtual void WindowMoved(const KWindowNotice& window) = 0;
    virtual void WindowTitleChanged(const KWindowNotice& window) = 0;
    virtual void WindowHidden(const KWindowNotice& window) = 0;
    virtual void WindowDestroyed(const KWindowNotice& window) = 0;
    // New pixels of a top-level window's client surface, in surface coordinates.
    virtual void Present(HWND topLevel, const KSurface& surface, const RECT* rects, size_t count) = 0;

    // Whether an answer for a dialog may still come (false: the headless script has none left, so the
    // default button is taken at once).
    virtual bool DialogAnswerMayArrive() = 0;

    // The cursor changed: a system cursor ID (IDC_ARROW's number, ...) or 0 for none, and visibility.
    virtual void CursorChanged(uint32_t systemCursorId, bool visible) = 0;
    // The cursor became a picture from a cursor file (or an animation's next frame), and its visibility.
    virtual void CursorImageChanged(const KCursorImage& image, bool visible) = 0;
    // SetCursorPos: the pointer moves to a screen position.
    virtual void WarpPointer(POINT screen) = 0;
    // MessageBeep / Beep.
    virtual void Beep(UINT type, DWORD frequency, DWORD durationMs) = 0;

    // The clipboard's text, in code page 1252 with the line ends as given. The default keeps it inside
    // the process (headless); SDL shares it with the desktop.
    virtual void SetClipboardText(const std::string& text) { clipboardText_ = text; }
    // False when the clipboard holds no text.
    virtual bool GetClipboardText(std::string& text) {
        text = clipboardText_;
        return !clipboardText_.empty();
    }
    virtual void ClearClipboard() { clipboardText_.clear(); }

    // Whether the backend types characters itself (Char in the sink, from the desktop's keyboard layout),
    // so that TranslateMessage makes only the control characters that typing never gives.
    virtual bool TypesCharacters() const { return false; }

    // Live sound: the mix goes out as 44100 Hz stereo 16-bit frames. False when there is no output (the
    // headless backend, or no device opens); the mix then plays into nothing on the clock.
    virtual bool OpenAudioOutput() { return false; }
    // The frames are copied; the device plays them after those queued before.
    virtual void QueueAudioOutput(const int16_t* /*stereo*/, size_t /*frames*/) {}
    // Frames queued and not yet played.
    virtual size_t QueuedAudioOutputFrames() { return 0; }

private:
    std::string clipboardText_;
};

// Settings for a backend, normally read from the environment (QRV_BACKEND, QRV_SCREEN, QRV_SCRIPT,
// QRV_SCALE).
struct KBackendConfig {
    std::string backend = "sdl";
    KScreenInfo screen;
    std::string scriptPath; // headless
    int scale = 1;          // sdl
};

// Reads "sdl" or "headless"; false for anything else.
bool ParseBackendName(const std::string& text, std::string& backend);
// Reads a whole-number zoom "1" to "8"; false for anything else.
bool ParseScaleSpec(const std::string& text, int& scale);
// Reads the environment; a malformed value prints a one-line error naming it and exits with status 2.
KBackendConfig ReadBackendConfigFromEnvironment();
// Makes the configured backend; an unknown or unavailable backend prints a one-line error and exits 2.
std::unique_ptr<KBackend> CreateBackend(const KBackendConfig& config);
// The SDL2 backend's factory, defined in backends/sdl/SdlBackend.cpp (declared there in SdlBackend.h).
std::unique_ptr<KBackend> CreateSdlBackend(const KBackendConfig& config);

// The backend in use; created from the environment on first use.
KBackend& GetBackend();
// Starts the window system on a given backend and screen in place of the environment's choice (tools);
// tests use ResetWindowSystem (winsys/WindowSystem.h) between cases.
void InstallBackend(std::unique_ptr<KBackend> backend, const KScreenInfo& screen = KScreenInfo());
