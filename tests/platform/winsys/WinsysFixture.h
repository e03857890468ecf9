// A headless run per test with a window class whose procedure records messages and can be scripted.
#pragma once

#include "platform/WinMM.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "platform/WindowSurfaces.h"
#include "platform/winsys/WindowSystem.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// One entry per call of Proc, so messages sent straight to a window are kept along with those
// dispatched from the queue.
struct KSeenMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WinsysTest : public ::testing::Test {
protected:
    // Static because a window procedure is called without a fixture pointer; the contents
    // therefore outlive a test and have to be cleared between tests.
    static inline std::vector<KSeenMessage> seen;
    // Runs before default processing; answering true stops it with `result`.
    static inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> hook;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Recorded before the hook runs, so a message the hook stops is still seen, and one sent
        // from inside a handler comes after the message that caused it.
        seen.push_back(KSeenMessage{hwnd, message, wParam, lParam});
        LRESULT result = 0;
        if (hook && hook(hwnd, message, wParam, lParam, result)) {
            return result;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void SetUp() override { Start(KHarnessOptions()); }
    void TearDown() override {
        // The hook goes first: it may capture locals of the test body, which has already returned.
        hook = nullptr;
        seen.clear();
        harness.reset();
    }

    void Start(const KHarnessOptions& options) {
        hook = nullptr;
        seen.clear();
        // The old harness is destroyed before the next is built; assigning alone would construct
        // the new one while the old still lived.
        harness.reset();
        harness = std::make_unique<KHeadlessHarness>(options);
        Register("Test", 0);
        Register("TestDbl", CS_DBLCLKS);
    }

    static void Register(const char* name, UINT style) {
        WNDCLASSA wc;
        wc.style = style;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = name;
        // A failed assertion returns from this function only; Start carries on with its next line.
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    static HWND TopLevel(int x, int y, int w, int h, const char* cls = "Test",
                         DWORD style = WS_POPUP | WS_VISIBLE, HWND owner = HWND()) {
        return CreateWindowExA(0, cls, "top", style, x, y, w, h, owner, HMENU(), HINSTANCE(), nullptr);
    }

    static HWND Child(HWND parent, int x, int y, int w, int h, const char* cls = "Test",
                      DWORD style = WS_CHILD | WS_VISIBLE) {
        return CreateWindowExA(0, cls, "child", style, x, y, w, h, parent, HMENU(), HINSTANCE(), nullptr);
    }

    static std::vector<UINT> MessagesTo(HWND hwnd) {
        std::vector<UINT> out;
        for (const KSeenMessage& m : seen) {
            if (m.hwnd == hwnd) {
                out.push_back(m.message);
            }
        }
        return out;
    }

    static size_t Count(UINT message) {
        size_t n = 0;
        for (const KSeenMessage& m : seen) {
            n += m.message == message;
        }
        return n;
    }

    // Dispatches what is ready now without waiting; answers the messages taken.
    static std::vector<MSG> Drain() {
        std::vector<MSG> taken;
        MSG msg;
        // No window or range filter, so messages posted by a handler during the loop are taken in
        // the same drain.
        while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
            // WM_QUIT is answered as the last entry but not dispatched, and whatever is queued
            // behind it stays there.
            if (msg.message == WM_QUIT) {
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return taken;
    }

    // The MM_MCINOTIFY notices delivered by a drain, in order; what was seen is forgotten.
    static std::vector<WPARAM> MciNotices() {
        // Dispatching fills `seen` through Proc, so notices recorded since the last clear are
        // answered too, even those from before this call.
        Drain();
        std::vector<WPARAM> notices;
        for (const KSeenMessage& m : seen)
            if (m.message == MM_MCINOTIFY)
                notices.push_back(m.wParam);
        seen.clear();
        return notices;
    }

    std::unique_ptr<KHeadlessHarness> harness;
};
