/*
 * Makes and destroys the message-only windows on which players hear their devices, and passes
 * failures to the application when there is one. The player's address goes into the user data only
 * after creation, so messages sent while the window is being made find no player to call.
 */
#include "media/QRVPlayerWindow.h"

#include "interfaces/QRVApp.h"

namespace {

HINSTANCE Instance() {
    return g_pQRVApp ? g_pQRVApp->GetInstanceHandle() : HINSTANCE();
}

void ReportError(int32_t code) {
    if (g_pQRVApp)
        g_pQRVApp->ReportError(code);
}

} // namespace

HWND CreatePlayerWindow(const char* className, WNDPROC procedure, int extraBytes, void* player) {
    WNDCLASSA existing;
    // A class the instance already has is reused as it stands, so the procedure and extra bytes
    // given here count only when the class is first registered.
    if (!GetClassInfoA(Instance(), className, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = procedure;
        wc.cbWndExtra = extraBytes;
        wc.hInstance = Instance();
        wc.lpszClassName = className;
        if (!RegisterClassA(&wc)) {
            ReportError(1);
            return HWND();
        }
    }
    // It never shows and never lies under the pointer.
    const HWND window =
        CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, HMENU(), Instance(), nullptr);
    if (!window) {
        ReportError(2);
        return HWND();
    }
    SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(player));
    return window;
}

void DestroyPlayerWindow(HWND window) {
    if (!window)
        return;
    SetWindowLongPtrA(window, GWL_USERDATA, 0);
    DestroyWindow(window);
}
