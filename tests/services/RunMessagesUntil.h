// For tests on a real display: the player's messages and ticks run until what the test waits for holds.
#pragma once

#include "platform/WinUser.h"

#include <chrono>
#include <functional>
#include <thread>

// Runs the queued messages and then `tick`, again and again, until `holds` answers true (true) or 20 s
// have passed (false).
inline bool RunMessagesUntil(const std::function<void()>& tick, const std::function<bool()>& holds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageA(&message, HWND(), 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        tick();
        if (holds())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
