#include "platform/WinUser.h"
#include "platform/WindowSurfaces.h"
#include "platform/gdi/GdiInternal.h"

namespace {

HDC MakeDC(KDcKind kind, HWND hwnd) {
    auto dc = std::make_unique<KDC>();
    dc->kind = kind;
    dc->hwnd = hwnd;
    return RegisterDC(std::move(dc));
}

} // namespace

HDC CreateWindowDC(HWND hwnd) {
    if (!hwnd)
        return MakeDC(KDcKind::Screen, HWND());
    gWindowSurfaceHooks.fetch = &GetWindowDrawSurface;
    gWindowSurfaceHooks.damaged = &MarkWindowSurfaceDamaged;
    gWindowSurfaceHooks.clippedChildren = &ClippedChildrenOnSurface;
    POINT origin;
    RECT client;
    if (!GetWindowDrawSurface(hwnd, &origin, &client))
        return HDC();
    return MakeDC(KDcKind::Window, hwnd);
}

HDC GetDC(HWND hwnd) {
    return CreateWindowDC(hwnd);
}

// Only the client area is drawable here: the frame belongs to the backend.
HDC GetWindowDC(HWND hwnd) {
    return CreateWindowDC(hwnd);
}

int ReleaseDC(HWND, HDC hdc) {
    KDC* dc = FindDC(hdc);
    if (!dc || dc->kind == KDcKind::Memory)
        return 0;
    DestroyDC(hdc);
    return 1;
}

namespace {

void ReleasePaintDC(HWND hwnd, HDC hdc) {
    ReleaseDC(hwnd, hdc);
}

// A class brush may be a system colour index plus one, as window classes give it.
BOOL EraseBackground(HWND hwnd, HDC hdc, HBRUSH classBrush) {
    HBRUSH brush = classBrush;
    if (classBrush.id > 0 && classBrush.id <= COLOR_INFOBK + 1)
        brush = GetSysColorBrush(static_cast<int>(classBrush.id) - 1);
    RECT client;
    if (!brush || !GetClientRect(hwnd, &client))
        return FALSE;
    return FillRect(hdc, &client, brush);
}

// BeginPaint asks the window system's hooks for its DC; they are set as soon as this file is linked.
const bool kPaintHooksInstalled = [] {
    KWindowPaintHooks hooks;
    hooks.acquirePaintDC = &CreateWindowDC;
    hooks.releasePaintDC = &ReleasePaintDC;
    hooks.eraseBackground = &EraseBackground;
    SetWindowPaintHooks(hooks);
    return true;
}();

} // namespace
