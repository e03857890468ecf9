/*
 * Plays a parsed script into the window system against a virtual clock. PumpInput hands over the
 * commands whose time has come, and WaitForInput jumps the clock to the nearer of the caller's
 * deadline and the next command, so such waits take no real time. With neither left, it waits in
 * real time for a Wake, and if none comes it leaves a flag that makes the next PumpInput ask for
 * the end. Shots are built from the windows' surfaces in memory, written as PNG files and logged.
 */
#include "platform/backends/headless/HeadlessBackend.h"

#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "platform/WindowSurfaces.h"
#include "platform/backends/headless/PngWriter.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/KeyCodes.h"
#include "platform/winsys/WindowSystem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole content of a regular file; false for anything else (a directory, or a FIFO that would hold the
// run before it starts), which is never opened in a way that waits.
bool ReadRegularFile(const std::string& path, std::string& text) {
    // O_NONBLOCK makes opening a FIFO without a writer return at once, so that the S_ISREG test
    // can turn it down.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal cut the read short before any data came: try again, with ok still true.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        ok = got >= 0;
        // Zero is the end of the file and leaves ok true; a negative count leaves it false, and
        // text may then hold a part of the file.
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return ok;
}

// A long spin on timeGetTime without asking for a message moves the clock by 1 ms.
constexpr int kClockReadsPerMs = 1000;

// The rectangle is clipped to the surface, right and bottom exclusive. One that lies outside or is
// empty draws nothing, because the loops do not run.
void FillRect(KSurface& s, RECT r, BYTE red, BYTE green, BYTE blue) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, s.width);
    r.bottom = std::min<LONG>(r.bottom, s.height);
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* p = s.Row(y) + r.left * 3;
        for (LONG x = r.left; x < r.right; ++x, p += 3) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

void CopyOnto(KSurface& screen, const KSurface& source, POINT at) {
    for (int32_t y = 0; y < source.height; ++y) {
        const int32_t sy = at.y + y;
        if (sy < 0 || sy >= screen.height) {
            continue;
        }
        // x0 and x1 are the source columns that land on the screen. A source 100 wide at x = -30
        // on a 640 wide screen gives x0 = 30 and x1 = min(100, 670) = 100, so 70 pixels go to
        // column 0 onwards.
        const int32_t x0 = std::max<int32_t>(0, -at.x);
        const int32_t x1 = std::min<int32_t>(source.width, screen.width - at.x);
        if (x1 > x0) {
            std::copy(source.Row(y) + x0 * 3, source.Row(y) + x1 * 3, screen.Row(sy) + (at.x + x0) * 3);
        }
    }
}

// The virtual screen: windows bottom to top over a plain background, frames grey, captions dark blue.
KSurface ComposeScreen() {
    const KScreenInfo& info = GetScreenInfo();
    KSurface screen;
    screen.Resize(info.width, info.height);
    FillRect(screen, RECT{0, 0, info.width, info.height}, 0, 128, 128);
    for (HWND hwnd : VisibleTopLevelWindowsBottomUp()) {
        RECT frame, client;
        bool caption = false;
        if (!GetWindowScreenGeometry(hwnd, frame, client, caption)) {
            continue;
        }
        FillRect(screen, frame, 192, 192, 192);
        if (caption) {
            // The width of the left border also serves as the height of the top one. With the
            // frame at left 10, top 20 and the client area at left 13, the caption starts at row
            // 23; it ends one row above the client area.
            FillRect(screen,
                     RECT{client.left, frame.top + (client.left - frame.left), client.right, client.top - 1},
                     0, 0, 128);
        }
        if (const KSurface* surface = GetWindowDrawSurface(hwnd, nullptr, nullptr)) {
            CopyOnto(screen, *surface, POINT{client.left, client.top});
        }
    }
    return screen;
}

// The far edges are clamped from the near ones up, so the size is never negative. An area from 700
// to 800 on a source 640 wide gives left = 640 and width 0, an empty surface.
KSurface CropSurface(const KSurface& source, const RECT& area) {
    KSurface out;
    const int32_t left = std::clamp<int32_t>(area.left, 0, source.width);
    const int32_t top = std::clamp<int32_t>(area.top, 0, source.height);
    out.Resize(std::clamp<int32_t>(area.right, left, source.width) - left,
               std::clamp<int32_t>(area.bottom, top, source.height) - top);
    for (int32_t y = 0; y < out.height; ++y) {
        std::copy(source.Row(top + y) + left * 3, source.Row(top + y) + (left + out.width) * 3, out.Row(y));
    }
    return out;
}

void LogScriptError(const KScriptCommand& c, const std::string& what) {
    LogEvent(KLogRecord("error").Str("what", what).Int("line", c.line));
}

} // namespace

KHeadlessBackend::KHeadlessBackend(std::vector<KScriptCommand> script, const KHeadlessOptions& options)
    : start_(options.clockStart), idleGraceMs_(options.idleGraceMs), typesCharacters_(options.typesCharacters),
      script_(std::move(script)) {}

// The count starts again at each PumpInput, so only reads with no message request between them add
// up. The thousandth moves the clock, which lets a loop that waits for a later time end.
void KHeadlessBackend::NoteProgramClockRead() {
    if (++clockReads_ >= kClockReadsPerMs) {
        clockReads_ = 0;
        Advance(1);
    }
}

void KHeadlessBackend::PumpInput(KInputSink& sink) {
    clockReads_ = 0;
    // Advance sets the counter back to zero, so this step comes once in a thousand pumps at one
    // instant.
    if (++pumpsAtThisTime_ >= kClockReadsPerMs) {
        Advance(1);
    }
    if (idleEnd_) {
        idleEnd_ = false;
        LogEvent(KLogRecord("idle").Str("what", "nothing left that could happen"));
        sink.EndRequested("idle");
    }
    // next_ moves on before Run, so while the sink handles a command DialogAnswerMayArrive counts
    // only the later ones. Commands with the same time run in one pump, in script order.
    while (next_ < script_.size() && script_[next_].time <= ElapsedMs()) {
        const KScriptCommand& c = script_[next_++];
        Run(c, sink);
    }
}

void KHeadlessBackend::Run(const KScriptCommand& c, KInputSink& sink) {
    auto key = [&](bool down) {
        KKeyScan scan = ScanCodeForKey(c.vk);
        if (down) {
            sink.KeyDown(c.vk, scan.scan, scan.extended);
        } else {
            sink.KeyUp(c.vk, scan.scan, scan.extended);
        }
    };
    // Both halves come at the same point and the same virtual time.
    auto press = [&](KMouseButton button) {
        sink.MouseButton(button, true, c.pt);
        sink.MouseButton(button, false, c.pt);
    };
    switch (c.verb) {
    case KScriptVerb::Move:
        sink.MouseMove(c.pt);
        break;
    case KScriptVerb::Click:
        // The pointer is moved first, so that the sink knows its place before the button changes.
        sink.MouseMove(c.pt);
        press(KMouseButton::Left);
        break;
    case KScriptVerb::RClick:
        sink.MouseMove(c.pt);
        press(KMouseButton::Right);
        break;
    // Two plain presses at one virtual instant; nothing sent here marks them as a double click.
    case KScriptVerb::DblClick:
        sink.MouseMove(c.pt);
        press(KMouseButton::Left);
        press(KMouseButton::Left);
        break;
    case KScriptVerb::Down:
        sink.MouseMove(c.pt);
        sink.MouseButton(KMouseButton::Left, true, c.pt);
        break;
    case KScriptVerb::Up:
        sink.MouseMove(c.pt);
        sink.MouseButton(KMouseButton::Left, false, c.pt);
        break;
    case KScriptVerb::Wheel:
        sink.MouseWheel(c.pt, c.delta);
        break;
    case KScriptVerb::Key:
        key(true);
        key(false);
        break;
    case KScriptVerb::KeyDown:
        key(true);
        break;
    case KScriptVerb::KeyUp:
        key(false);
        break;
    case KScriptVerb::Type:
        // Each byte goes out as a character of its own, without any key going down or up.
        for (char ch : c.text) {
            sink.Char(static_cast<BYTE>(ch));
        }
        break;
    case KScriptVerb::Close:
        // Window numbers are looked up when the command runs, not when the script is parsed. A
        // missing window is logged and the script goes on.
        if (HWND hwnd = ShownWindow(c.window)) {
            sink.CloseRequested(hwnd);
        } else {
            LogScriptError(c, "close: no window " + std::to_string(c.window));
        }
        break;
    case KScriptVerb::Size:
        if (HWND hwnd = ShownWindow(c.window)) {
            sink.ResizeRequested(hwnd, c.width, c.height);
        } else {
            LogScriptError(c, "size: no window " + std::to_string(c.window));
        }
        break;
    case KScriptVerb::Answer:
        sink.DialogAnswer(c.button, c.text);
        break;
    case KScriptVerb::Shot:
        TakeShot(c.text, c.window, c.screen);
        break;
    case KScriptVerb::End:
        LogEvent(KLogRecord("script_end").Int("line", c.line));
        sink.EndRequested("script");
        break;
    }
}

void KHeadlessBackend::WaitForInput(std::optional<DWORD> deadline) {
    {
        // A Wake that came before this call is used up here, so a post made between the last pump
        // and this wait is not slept through.
        std::lock_guard lock(wakeMutex_);
        if (woken_) {
            woken_ = false;
            return;
        }
    }
    std::optional<uint64_t> target;
    if (deadline) {
        // The deadline is a value of the 32-bit clock, which wraps. Adding the time left to the
        // 64-bit elapsed count makes it comparable with script times.
        target = ElapsedMs() + TimeUntil(Now(), *deadline);
    }
    if (next_ < script_.size()) {
        // An overdue command counts as due now. At 500 ms, with a deadline 100 ms away and a
        // command at 800, the target is min(600, 800) = 600 and the clock jumps by 100.
        const uint64_t scripted = std::max(script_[next_].time, ElapsedMs());
        target = target ? std::min(*target, scripted) : scripted;
    }
    if (target) {
        // A target already reached moves nothing, so pumpsAtThisTime_ keeps counting towards its
        // own 1 ms step.
        if (*target > ElapsedMs()) {
            Advance(*target - ElapsedMs());
        }
        return;
    }
    // Nothing on the virtual clock can happen any more: only another thread's post could go on.
    std::unique_lock lock(wakeMutex_);
    // Testing woken_ keeps a spurious wakeup from ending the wait. After a timeout the end is only
    // noted, because the sink is at hand in PumpInput and not here.
    if (!wakeCondition_.wait_for(lock, std::chrono::milliseconds(idleGraceMs_), [&] { return woken_; })) {
        idleEnd_ = true;
        return;
    }
    woken_ = false;
}

void KHeadlessBackend::Wake() {
    {
        // The flag is set under the lock; otherwise a waiter that had just tested it could go to
        // sleep and miss the notification. Several wakes before one wait count as one.
        std::lock_guard lock(wakeMutex_);
        woken_ = true;
    }
    wakeCondition_.notify_all();
}

void KHeadlessBackend::WindowShown(const KWindowNotice& window) {
    // Negative numbers are not kept, so a script cannot reach those windows. A hidden window stays
    // in the map until it is destroyed.
    if (window.index >= 0) {
        shown_[window.index] = window.hwnd;
    }
}

void KHeadlessBackend::WindowDestroyed(const KWindowNotice& window) {
    shown_.erase(window.index);
}

// While the script goes on, a dialog stays open (its keys, clicks, an answer or the end may come);
// once nothing is left, no one could ever answer it.
bool KHeadlessBackend::DialogAnswerMayArrive() {
    return next_ < script_.size();
}

HWND KHeadlessBackend::ShownWindow(int index) const {
    auto it = shown_.find(index);
    return it == shown_.end() ? HWND() : it->second;
}

bool KHeadlessBackend::TakeShot(const std::string& file, int window, bool wholeScreen) {
    // picture stays null until there is something to write, and otherwise points at composed,
    // which must live until the end of the method.
    KSurface composed;
    const KSurface* picture = nullptr;
    if (wholeScreen) {
        composed = ComposeScreen();
        picture = &composed;
    } else if (HWND hwnd = ShownWindow(window)) {
        // The surface also holds the scroll bars; a window's shot is of its client area alone.
        RECT client;
        if (const KSurface* surface = GetWindowDrawSurface(hwnd, nullptr, &client)) {
            composed = CropSurface(*surface, client);
            picture = &composed;
        }
    }
    const std::string which = wholeScreen ? "screen" : std::to_string(window);
    if (!picture) {
        LogEvent(KLogRecord("error").Str("what", "shot: no window " + which).Str("file", file));
        return false;
    }
    // A client area without width or height fails here too, as WriteSurfacePng refuses empty
    // surfaces.
    if (!WriteSurfacePng(file, *picture)) {
        LogEvent(KLogRecord("error").Str("what", "shot: cannot write the file").Str("file", file));
        return false;
    }
    LogEvent(KLogRecord("shot")
                 .Str("file", file)
                 .Str("window", which)
                 .Int("width", picture->width)
                 .Int("height", picture->height));
    return true;
}

std::unique_ptr<KBackend> CreateHeadlessBackendFromFile(const std::string& scriptPath, std::string& error) {
    std::vector<KScriptCommand> script;
    // Without a path the script is empty, and the run can end through the idle wait.
    if (!scriptPath.empty()) {
        std::string text;
        if (!ReadRegularFile(scriptPath, text)) {
            error = "QRV_SCRIPT: cannot read \"" + scriptPath + "\"";
            return nullptr;
        }
        if (!ParseScript(text, script, error)) {
            return nullptr;
        }
    }
    return std::make_unique<KHeadlessBackend>(std::move(script), KHeadlessOptions());
}
