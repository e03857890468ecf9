// The window system's process-wide state, the backend choice and the clock.
#include "platform/winsys/WinSysState.h"
#include "platform/WinPrint.h"
#include "platform/mm/AudioMix.h"

#include "platform/WinTime.h"
#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/InputRouter.h"
#include "platform/winsys/WindowSystem.h"

#if defined(QRV_HAVE_SDL) && __has_include("platform/backends/sdl/SdlBackend.h")
#include "platform/backends/sdl/SdlBackend.h"
// Set only when SDL is enabled and the backend's header exists. CreateBackend tests this macro, so
// a build without that header still compiles and refuses "sdl" at run time.
#define QRV_SDL_BACKEND_BUILT 1
#endif

#include <cstdio>
#include <cstdlib>

namespace {

// Holds the one window system state, null until WinSys() or ResetWindowSystem() fills it. WinSys()
// starts it from the environment: settings are read and checked, the log is opened, the backend is
// created, and StartOn records the starting values. The clock functions then go through that
// backend. A reset replaces the whole object, so references taken from WinSys() or GetBackend()
// must not be kept across it.
std::unique_ptr<KWinSys>& Instance() {
    static std::unique_ptr<KWinSys> instance;
    return instance;
}

// std::exit runs the atexit handlers, so a log opened before the failure still gets its end record
// and is closed.
[[noreturn]] void FailConfiguration(const std::string& message) {
    std::fprintf(stderr, "qrvplayer: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(2);
}

// The backend must be in place before its clock is read. runStart is the zero point for RunTimeMs,
// and the cursor starts mid-screen: 640x480 gives (320, 240).
void StartOn(KWinSys& sys, std::unique_ptr<KBackend> backend, const KScreenInfo& screen) {
    sys.backend = std::move(backend);
    sys.screen = screen;
    sys.startScreen = screen;
    sys.runStart = sys.backend->Now();
    sys.queueThreadNumber = GetCurrentThreadId();
    sys.cursorPos = POINT{screen.width / 2, screen.height / 2};
}

// Settings are read before the log is opened, so a malformed variable ends the program without
// touching the log file.
void StartFromEnvironment(KWinSys& sys) {
    KBackendConfig config = ReadBackendConfigFromEnvironment();
    if (const char* log = std::getenv("QRV_LOG"); log && *log) {
        if (!OpenEventLogFile(log)) {
            FailConfiguration(std::string("QRV_LOG: cannot write \"") + log + "\"");
        }
        std::atexit([] { LogRunEnd(); });
    }
    StartOn(sys, CreateBackend(config), config.screen);
}

// The fallback is for an unset variable only. One that is set but empty yields an empty string, so
// an empty QRV_BACKEND is refused as unknown.
std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string(fallback);
}

} // namespace

// The thread that constructs the state becomes the queue's thread, so it matters who calls
// WinSys() first.
KWinSys::KWinSys() : queueThread(std::this_thread::get_id()), input(std::make_unique<KInputRouter>()) {}
KWinSys::~KWinSys() = default;

KWinSys& WinSys() {
    auto& instance = Instance();
    if (!instance) {
        // Stored before starting, so a nested WinSys() call during the start gets this object
        // instead of starting another.
        instance = std::make_unique<KWinSys>();
        // A start that fails (no memory for the backend) leaves no half-started window system behind:
        // the next call tries again.
        try {
            StartFromEnvironment(*instance);
        } catch (...) {
            instance.reset();
            throw;
        }
    }
    return *instance;
}

KWinSys* WinSysIfStarted() {
    KWinSys* sys = Instance().get();
    // The backend is checked too because the object exists for a while before its backend does.
    return sys && sys->backend ? sys : nullptr;
}

uint64_t RunTimeMs() {
    KWinSys* sys = WinSysIfStarted();
    // The cast keeps the difference modulo 2^32, so a clock that wraps still works: a start at
    // 0xFFFFFF00 and a reading of 0x100 give 512 ms.
    return sys ? static_cast<DWORD>(sys->backend->Now() - sys->runStart) : 0;
}

KBackend& GetBackend() {
    return *WinSys().backend;
}

void InstallBackend(std::unique_ptr<KBackend> backend, const KScreenInfo& screen) {
    ResetWindowSystem(std::move(backend), screen);
}

// The old state is destroyed before the new one is built, so two never coexist. A null backend
// means starting from the environment again.
void ResetWindowSystem(std::unique_ptr<KBackend> backend, const KScreenInfo& screen) {
    ResetAudioForTesting();
    auto& instance = Instance();
    instance.reset();
    instance = std::make_unique<KWinSys>();
    if (backend) {
        StartOn(*instance, std::move(backend), screen);
    } else {
        StartFromEnvironment(*instance);
    }
}

void SetRunEndReason(const std::string& reason) {
    WinSys().endReason = reason;
}

void LogRunEnd() {
    KWinSys* sys = WinSysIfStarted();
    LogEvent(KLogRecord("end").Str("reason", sys ? sys->endReason : "quit"));
    CloseEventLogFile();
}

const KScreenInfo& GetScreenInfo() {
    return WinSys().screen;
}

// Reads three numbers joined by x or X: "800x600x16" gives 800, 600 and 16. The screen is written
// only after every check passes, so a failure leaves the caller's values alone.
bool ParseScreenSpec(const std::string& text, KScreenInfo& screen) {
    unsigned long values[3];
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || (text[pos] != 'x' && text[pos] != 'X')) {
                return false;
            }
            ++pos;
        }
        size_t start = pos;
        unsigned long value = 0;
        // Stopping at six digits keeps the value from overflowing; a seventh digit is then refused
        // below, even when the leading ones are zeros.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 6) {
            value = value * 10 + static_cast<unsigned long>(text[pos] - '0');
            ++pos;
        }
        if (pos == start || (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')) {
            return false;
        }
        values[i] = value;
    }
    // Text left after the third number is refused, as in "800x600x16x".
    if (pos != text.size() || values[0] < 1 || values[0] > 32768 || values[1] < 1 || values[1] > 32768 ||
        (values[2] != 8 && values[2] != 16 && values[2] != 24)) {
        return false;
    }
    screen.width = static_cast<int32_t>(values[0]);
    screen.height = static_cast<int32_t>(values[1]);
    screen.bitsPerPixel = static_cast<int32_t>(values[2]);
    return true;
}

bool ParseBackendName(const std::string& text, std::string& backend) {
    if (text != "sdl" && text != "headless") {
        return false;
    }
    backend = text;
    return true;
}

bool ParseScaleSpec(const std::string& text, int& scale) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '8') {
        return false;
    }
    scale = text[0] - '0';
    return true;
}

// An unset screen or scale keeps the KBackendConfig default; a malformed one ends the program.
KBackendConfig ReadBackendConfigFromEnvironment() {
    KBackendConfig config;
    const std::string backend = EnvOr("QRV_BACKEND", "sdl");
    if (!ParseBackendName(backend, config.backend)) {
        FailConfiguration("QRV_BACKEND: unknown backend \"" + backend + "\" (sdl or headless)");
    }
    if (const char* screen = std::getenv("QRV_SCREEN"); screen && !ParseScreenSpec(screen, config.screen)) {
        FailConfiguration(std::string("QRV_SCREEN: malformed value \"") + screen +
                          "\" (WIDTHxHEIGHTxBITS, BITS 8, 16 or 24)");
    }
    if (const char* scale = std::getenv("QRV_SCALE"); scale && !ParseScaleSpec(scale, config.scale)) {
        FailConfiguration(std::string("QRV_SCALE: malformed value \"") + scale +
                          "\" (a whole number 1 to 8)");
    }
    // The parsed printer is dropped here. Parsing it now makes a bad value stop the run at start.
    if (KPrinterSpec printer;
        std::getenv("QRV_PRINTER") && !ParsePrinterSpec(std::getenv("QRV_PRINTER"), printer)) {
        FailConfiguration(std::string("QRV_PRINTER: malformed value \"") + std::getenv("QRV_PRINTER") +
                          "\" (pdf:DIR, png:DIR, cups or cups:QUEUE)");
    }
    config.scriptPath = EnvOr("QRV_SCRIPT", "");
    return config;
}

std::unique_ptr<KBackend> CreateBackend(const KBackendConfig& config) {
    if (config.backend == "headless") {
        std::string error;
        auto backend = CreateHeadlessBackendFromFile(config.scriptPath, error);
        if (!backend) {
            FailConfiguration(error);
        }
        return backend;
    }
#ifdef QRV_SDL_BACKEND_BUILT
    return CreateSdlBackend(config);
#else
    // FailConfiguration never returns, so this branch needs no return value.
    FailConfiguration("QRV_BACKEND: the sdl backend is not part of this build (use QRV_BACKEND=headless)");
#endif
}

// ---- The clock ----

DWORD timeGetTime() {
    KBackend& backend = GetBackend();
    // Tells the backend that the program itself read the clock. GetTickCount comes through here as
    // well, while RunTimeMs reads Now() directly and so isn't noted.
    backend.NoteProgramClockRead();
    return backend.Now();
}

DWORD GetTickCount() {
    return timeGetTime();
}
MMRESULT timeBeginPeriod(UINT periodMs) {
    // Only a zero period is refused; the clock's resolution doesn't change.
    return periodMs ? TIMERR_NOERROR : TIMERR_NOCANDO;
}
MMRESULT timeEndPeriod(UINT periodMs) {
    return periodMs ? TIMERR_NOERROR : TIMERR_NOCANDO;
}
void Sleep(DWORD ms) {
    GetBackend().Sleep(ms);
}
