/*
 * Runs a scripted headless window system inside the test process and lets tests read its log and
 * pixels. The constructor hands a new backend to the process-wide window system and captures event
 * lines into log_; the destructor replaces both. Because that state is global, harnesses must not
 * overlap in time. Pixel and FillClient address surface bytes directly, three a pixel in the order
 * blue, green, red.
 */
#include "support/headless/Harness.h"

#include "platform/WindowSurfaces.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WindowSystem.h"

#include <algorithm>
#include <stdexcept>

KHeadlessHarness::KHeadlessHarness(const KHarnessOptions& options) {
    std::vector<KScriptCommand> script;
    std::string error;
    // Parsing comes first so that a malformed script throws before any global state has changed.
    if (!ParseScript(options.script, script, error)) {
        throw std::invalid_argument(error);
    }
    KHeadlessOptions headless;
    headless.clockStart = options.clockStart;
    headless.idleGraceMs = options.idleGraceMs;
    headless.typesCharacters = options.typesCharacters;
    auto backend = std::make_unique<KHeadlessBackend>(std::move(script), headless);
    // The move below gives the ownership away, so the raw pointer has to be taken first.
    backend_ = backend.get();
    ResetWindowSystem(std::move(backend), options.screen);
    SetEventLogCapture([this](const std::string& line) { log_.push_back(line); });
}

KHeadlessHarness::~KHeadlessHarness() {
    // The capture holds this harness's address, so it goes before log_ is destroyed.
    SetEventLogCapture(nullptr);
    ResetWindowSystem(std::make_unique<KHeadlessBackend>(std::vector<KScriptCommand>(), KHeadlessOptions()),
                      KScreenInfo());
}

std::vector<std::string> KHeadlessHarness::LogLinesOf(const std::string& ev) const {
    // The closing quote keeps an event named "key" from also matching "keyup".
    const std::string needle = "\"ev\":\"" + ev + "\"";
    std::vector<std::string> lines;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(lines),
                 [&](const std::string& line) { return line.find(needle) != std::string::npos; });
    return lines;
}

COLORREF KHeadlessHarness::Pixel(HWND topLevel, int x, int y) const {
    POINT origin;
    RECT client;
    KSurface* surface = GetWindowDrawSurface(topLevel, &origin, &client);
    if (!surface) {
        return 0xFFFFFFFFu;
    }
    x += origin.x;
    y += origin.y;
    if (x < 0 || y < 0 || x >= surface->width || y >= surface->height) {
        return 0xFFFFFFFFu;
    }
    const uint8_t* p = surface->Row(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

void KHeadlessHarness::FillClient(HWND hwnd, const RECT& clientRect, COLORREF colour) {
    POINT origin;
    RECT visible;
    KSurface* surface = GetWindowDrawSurface(hwnd, &origin, &visible);
    if (!surface) {
        return;
    }
    // Client coordinates shift by the origin and are clipped to the visible part; an empty overlap
    // leaves right <= left or bottom <= top, so nothing is drawn or marked.
    RECT r{std::max(clientRect.left + origin.x, visible.left),
           std::max(clientRect.top + origin.y, visible.top),
           std::min(clientRect.right + origin.x, visible.right),
           std::min(clientRect.bottom + origin.y, visible.bottom)};
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* p = surface->Row(y) + r.left * 3;
        for (LONG x = r.left; x < r.right; ++x, p += 3) {
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
    if (r.right > r.left && r.bottom > r.top) {
        MarkWindowSurfaceDamaged(hwnd, r);
    }
}

std::string KHeadlessHarness::ScriptError(const std::string& script) {
    std::vector<KScriptCommand> commands;
    std::string error;
    return ParseScript(script, commands, error) ? std::string() : error;
}
