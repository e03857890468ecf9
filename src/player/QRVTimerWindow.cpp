/*
 * Turns Windows timer messages into calls on a tick receiver. The constructor makes the window,
 * ties it to the object through its user data and starts the timer; a WM_TIMER then runs through
 * TimerWindowProc and OnTimer to the receiver. Ticks arrive only while the creating thread
 * dispatches messages, and the receiver must outlive the window.
 */
#include "player/QRVTimerWindow.h"

#include "interfaces/QRVApp.h"
#include "platform/WinTime.h"
#include "player/QRVTimerTickReceiver.h"

namespace {

// Room for the object pointer, as the window's user data.
constexpr int kWindowExtraBytes = 4;

} // namespace

QRVTimerWindow::QRVTimerWindow(QRVTimerTickReceiver* tickReceiver, HINSTANCE instance, HWND parentWindow)
    : m_TickReceiver(tickReceiver) {
    RegisterWindowClass(instance);
    const HWND parent = parentWindow ? parentWindow : HWND_MESSAGE;
    m_Window = CreateWindowA(kClassName, "", 0, 0, 0, 0, 0, parent, HMENU(), instance, nullptr);
    // With no window there is nothing to time: m_TimerId stays 0 and the destructor has nothing to
    // undo.
    if (!m_Window) {
        ReportFailure(kErrorCreateWindow);
        return;
    }
    // Stored before the timer starts, so the first tick already finds its object.
    SetWindowLongPtrA(m_Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_CreationTime = timeGetTime();
    m_TimerId = SetTimer(m_Window, kTimerId, kTickPeriodMs, nullptr);
    if (m_TimerId == 0)
        ReportFailure(kErrorStartTimer);
}

QRVTimerWindow::~QRVTimerWindow() {
    if (!m_Window)
        return;
    if (m_TimerId != 0)
        KillTimer(m_Window, m_TimerId);
    // A tick still queued for the window finds no object behind it.
    SetWindowLongPtrA(m_Window, GWLP_USERDATA, 0);
    DestroyWindow(m_Window);
}

void QRVTimerWindow::RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = TimerWindowProc;
    windowClass.cbWndExtra = kWindowExtraBytes;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    // A class left from an earlier timer window still serves; the failure is only reported.
    if (RegisterClassA(&windowClass) == 0)
        ReportFailure(kErrorRegisterClass);
}

void QRVTimerWindow::ReportFailure(int32_t code) {
    if (g_pQRVApp != nullptr)
        g_pQRVApp->ReportError(code);
}

int QRVTimerWindow::OnTimer() {
    if (m_TickReceiver != nullptr)
        m_TickReceiver->OnTimerTick(timeGetTime());
    return 1;
}

LRESULT CALLBACK QRVTimerWindow::TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER)
        return DefWindowProcA(window, message, wParam, lParam);
    // The pointer is null before the constructor stores it and after the destructor clears it;
    // such a tick is dropped.
    if (auto* timerWindow = reinterpret_cast<QRVTimerWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
        timerWindow->OnTimer();
    return 0;
}
