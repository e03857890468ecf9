// Windows of the player that a loaded library covers with a native window of its own.
#include "platform/winsys/NativeHost.h"
#include "platform/WinNativeHost.h"
#include "platform/WinUser.h"
#include "platform/backends/NativeWindows.h"
#include "platform/winsys/WinSysState.h"

#include <cmath>

namespace {

constexpr const char* kHostClass = "QRV_NATIVE_HOST";

void (*g_hook)(void*) = nullptr;
void* g_hookContext = nullptr;
bool g_inHook = false;
// A host window being destroyed: it has no placement any more.
uint32_t g_leaving = 0;

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // The native window above draws; nothing of the player's shows through.
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        // The library takes its window out before the native window that holds it goes.
        g_leaving = hwnd.id;
        RunNativePumpHook();
        g_leaving = 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

uint32_t createHostWindow(uint32_t parent) {
    const HWND parentWindow(parent);
    if (!IsWindow(parentWindow))
        return 0;
    WNDCLASSA existing;
    if (!GetClassInfoA(HINSTANCE(), kHostClass, &existing)) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = hostWindowProc;
        windowClass.lpszClassName = kHostClass;
        if (!RegisterClassA(&windowClass))
            return 0;
    }
    const HWND window = CreateWindowExA(0, kHostClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parentWindow,
                                        HMENU(), HINSTANCE(), nullptr);
    return window.id;
}

void destroyHostWindow(uint32_t window) {
    if (IsWindow(HWND(window)))
        DestroyWindow(HWND(window));
}

int32_t placementOf(uint32_t window, QRVNativePlacement* placement) {
    KWindow* w = LookupWindow(HWND(window));
    KWindow* top = w ? TopLevelOf(w) : nullptr;
    if (!placement || !top || top == w || window == g_leaving)
        return 0;
    auto* source = dynamic_cast<KNativeWindowSource*>(WinSys().backend.get());
    KNativeWindow native;
    if (!source || !source->NativeWindowOf(top->hwnd, native))
        return 0;
    // The native window shows the top-level window's surface: its client area with the scroll bars.
    const KWindowNotice notice = NoticeFor(top);
    RECT bounds;
    GetWindowRect(w->hwnd, &bounds);
    placement->display = native.display;
    placement->parent = native.window;
    auto inNative = [&](int32_t value) { return int32_t(std::lround(value * native.zoom)); };
    placement->x = native.offsetX + inNative(bounds.left - notice.innerRect.left);
    placement->y = native.offsetY + inNative(bounds.top - notice.innerRect.top);
    placement->width = inNative(bounds.right - bounds.left);
    placement->height = inNative(bounds.bottom - bounds.top);
    placement->visible = IsVisibleOnScreen(w) ? 1 : 0;
    placement->zoom = native.zoom;
    return 1;
}

void setPumpHook(void (*hook)(void*), void* context) {
    g_hook = hook;
    g_hookContext = context;
}

const QRVNativeHostServices kServices = {2, createHostWindow, destroyHostWindow, placementOf, setPumpHook};

} // namespace

extern "C" const QRVNativeHostServices* QRVGetNativeHostServices(void) {
    return &kServices;
}

void RunNativePumpHook() {
    if (!g_hook || g_inHook)
        return;
    g_inHook = true;
    g_hook(g_hookContext);
    g_inHook = false;
}

bool HasNativePumpHook() {
    return g_hook != nullptr;
}
