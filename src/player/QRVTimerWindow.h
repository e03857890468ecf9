// The hidden window whose 100 ms timer ticks the application, so that delayed actions come due in every loop.
#pragma once

#include "platform/WinUser.h"

class QRVTimerTickReceiver;

class QRVTimerWindow {
public:
    static constexpr const char* kClassName = "QRV_TIMER_CLASS";
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTickPeriodMs = 100;
    // Failures reported through the application's error operation; construction goes on after each.
    static constexpr int32_t kErrorRegisterClass = 1;
    static constexpr int32_t kErrorCreateWindow = 2;
    static constexpr int32_t kErrorStartTimer = 8;

    // Without a parent the window is message-only, so no window list or screen ever sees it.
    QRVTimerWindow(QRVTimerTickReceiver* tickReceiver, HINSTANCE instance, HWND parentWindow);
    ~QRVTimerWindow();
    QRVTimerWindow(const QRVTimerWindow&) = delete;
    QRVTimerWindow& operator=(const QRVTimerWindow&) = delete;

    // Hands the multimedia time to the tick receiver; answers 1.
    int OnTimer();

    HWND GetWindow() const { return m_Window; }
    DWORD GetCreationTime() const { return m_CreationTime; }

private:
    static LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void ReportFailure(int32_t code);
    void RegisterWindowClass(HINSTANCE instance);

    QRVTimerTickReceiver* m_TickReceiver;
    HWND m_Window{};
    UINT_PTR m_TimerId = 0;
    DWORD m_CreationTime = 0;
};
