// The headless backend: a virtual clock, input from a script, windows kept in memory, PNG screen shots.
#pragma once

#include "platform/Backend.h"
#include "platform/backends/headless/HeadlessScript.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

struct KHeadlessOptions {
    DWORD clockStart = 0;     // the clock's value at the start of the run (tests start near 2^32)
    DWORD idleGraceMs = 2000; // real time to wait for another thread's post when nothing else can happen
    bool typesCharacters = false; // tests: behave as a backend whose keyboard layout types the characters
};

class KHeadlessBackend final : public KBackend {
public:
    KHeadlessBackend(std::vector<KScriptCommand> script, const KHeadlessOptions& options);
    const char* Name() const override { return "headless"; }

    DWORD Now() override { return start_ + static_cast<DWORD>(elapsed_.load()); }
    void NoteProgramClockRead() override;
    void NoteEmptyPeek() override { Advance(1); }
    void Sleep(DWORD ms) override { Advance(ms); }
    void PumpInput(KInputSink& sink) override;
    void WaitForInput(std::optional<DWORD> deadline) override;
    void Wake() override;

    void WindowShown(const KWindowNotice& window) override;
    void WindowMoved(const KWindowNotice&) override {}
    void WindowTitleChanged(const KWindowNotice&) override {}
    void WindowHidden(const KWindowNotice&) override {}
    void WindowDestroyed(const KWindowNotice& window) override;
    void Present(HWND, const KSurface&, const RECT*, size_t) override {}

    bool DialogAnswerMayArrive() override;

    void CursorChanged(uint32_t, bool) override {}
    // The window system's "cursor" log line says what a file cursor shows; there is no pointer to change.
    void CursorImageChanged(const KCursorImage&, bool) override {}
    void WarpPointer(POINT) override {}
    void Beep(UINT, DWORD, DWORD) override {}
    bool TypesCharacters() const override { return typesCharacters_; }

    // Moves the virtual clock forward (the harness, Sleep, empty peeks).
    void Advance(uint64_t ms) {
        elapsed_ += ms;
        pumpsAtThisTime_ = 0;
    }
    uint64_t ElapsedMs() const { return elapsed_.load(); }
    // The top-level window first shown as number `index`, null when there is none (or it is gone).
    HWND ShownWindow(int index) const;
    // Shot of a window's client area or of the whole screen; false (and an error logged) when it fails.
    bool TakeShot(const std::string& file, int window, bool wholeScreen);

private:
    void Run(const KScriptCommand& command, KInputSink& sink);

    DWORD start_;
    std::atomic<uint64_t> elapsed_{0};
    DWORD idleGraceMs_;
    bool typesCharacters_;
    int clockReads_ = 0;
    // Message requests since the clock last moved: a program busy with messages at one instant still
    // sees time pass.
    int pumpsAtThisTime_ = 0;
    std::vector<KScriptCommand> script_;
    size_t next_ = 0;
    std::map<int, HWND> shown_;
    bool idleEnd_ = false;
    std::mutex wakeMutex_;
    std::condition_variable wakeCondition_;
    bool woken_ = false;
};

// The backend for QRV_BACKEND=headless with the script file at `scriptPath` (none when empty); null with
// a one-line error when the file cannot be read or a line is malformed.
std::unique_ptr<KBackend> CreateHeadlessBackendFromFile(const std::string& scriptPath, std::string& error);
