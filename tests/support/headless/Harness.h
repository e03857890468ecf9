// In-process headless runs for tests: a fresh window system on the headless backend, its clock and log.
#pragma once

#include "platform/Backend.h"
#include "platform/backends/headless/HeadlessBackend.h"

#include <string>
#include <vector>

struct KHarnessOptions {
    KScreenInfo screen;
    DWORD clockStart = 0;    // tests of the wrap start near 2^32
    std::string script;      // QRV_SCRIPT text; a malformed script throws std::invalid_argument
    DWORD idleGraceMs = 100; // real ms a wait with nothing pending gives other threads before the run ends
    bool typesCharacters = false; // the backend types characters as SDL's text input does
};

// One test's run. Constructing it resets the process-wide window system; destroying it resets it again.
class KHeadlessHarness {
public:
    explicit KHeadlessHarness(const KHarnessOptions& options = KHarnessOptions());
    ~KHeadlessHarness();
    KHeadlessHarness(const KHeadlessHarness&) = delete;
    KHeadlessHarness& operator=(const KHeadlessHarness&) = delete;

    KHeadlessBackend& Backend() { return *backend_; }
    DWORD Now() { return backend_->Now(); }
    // Moves the virtual clock forward.
    void Advance(DWORD ms) { backend_->Advance(ms); }

    const std::vector<std::string>& LogLines() const { return log_; }
    // The lines whose "ev" is `ev`.
    std::vector<std::string> LogLinesOf(const std::string& ev) const;

    // The colour (0x00bbggrr) of a top-level window's client pixel; 0xFFFFFFFF outside or without surface.
    COLORREF Pixel(HWND topLevel, int x, int y) const;
    // Fills a rectangle of a window's client area on its surface and marks it damaged.
    static void FillClient(HWND hwnd, const RECT& clientRect, COLORREF colour);

    // The parse error of a script, empty when it parses.
    static std::string ScriptError(const std::string& script);

private:
    KHeadlessBackend* backend_ = nullptr;
    std::vector<std::string> log_;
};
