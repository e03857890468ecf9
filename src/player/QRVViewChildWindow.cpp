// The views' native child windows: plain hidden children of the view's window whose messages the owning
// object sees first, keeping their place on the page while the view scrolls.
#include "interfaces/QRVApp.h"
#include "platform/WinUser.h"
#include "player/QRVRunView.h"

#include <memory>

namespace {

constexpr int32_t kErrorClass = 1;
constexpr int32_t kErrorWindow = 2;

// Offers a message to the child's callback first; a true answer ends it here with 0. Mouse moves
// and left or right button messages that are left over go to the parent window, and the rest to
// the default procedure.
LRESULT CALLBACK viewChildWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* child = reinterpret_cast<QRVRunView::ChildWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The child is not yet stored while its window is being made.
    if (child && message != WM_CREATE && message != WM_NCCREATE && child->GetCallback() &&
        child->GetCallback()->OnChildWindowMessage(message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // Objects under the child window still see the pointer.
        if (const HWND parent = GetParent(hwnd)) {
            // The position is relative to the child window, so it is converted for the parent:
            // with the child at (40, 30) in its parent, a click at (5, 6) arrives there as (45,
            // 36).
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            MapWindowPoints(hwnd, parent, &point, 1);
            return SendMessageA(parent, message, wParam,
                                MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterChildClass(HINSTANCE instance) {
    WNDCLASSA existing;
    // The class stays registered for the instance after the first child window, and registering it
    // a second time would fail.
    if (GetClassInfoA(instance, QRVRunView::kChildClassName, &existing))
        return true;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = viewChildWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(HINSTANCE(), IDC_ARROW);
    windowClass.lpszClassName = QRVRunView::kChildClassName;
    return RegisterClassA(&windowClass) != 0;
}

void Report(int32_t code) {
    if (g_pQRVApp)
        g_pQRVApp->ReportError(code);
}

} // namespace

QRVRunView::ChildWindow::~ChildWindow() {
    // The handle may already be dead, since destroying the parent window destroys its children
    // too.
    if (m_window && IsWindow(m_window)) {
        // Cleared first, because DestroyWindow sends messages of its own, which must no longer
        // reach this object or its callback.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

bool QRVRunView::ChildWindow::Create(HINSTANCE instance, HWND parent) {
    m_window = CreateWindowExA(0, kChildClassName, "", WS_CHILD, m_rect.left, m_rect.top, m_rect.GetWidth(),
                               m_rect.GetHeight(), parent, HMENU(), instance, nullptr);
    if (!m_window)
        return false;
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

// Page position is client position plus scroll: a child at (50, 20) with scroll (0, 300) lies at
// (50, 320) on the page. FollowScroll subtracts the new scroll, so at (0, 400) it moves the child
// to (50, -80). A window moved by other means must be noted again first.
void QRVRunView::ChildWindow::NotePagePosition(const POINT& scroll) {
    RECT bounds;
    if (!GetWindowRect(m_window, &bounds))
        return;
    POINT position{bounds.left, bounds.top};
    ScreenToClient(GetParent(m_window), &position);
    m_pagePosition = POINT{position.x + scroll.x, position.y + scroll.y};
}

void QRVRunView::ChildWindow::FollowScroll(const POINT& scroll) {
    RECT bounds;
    if (!GetWindowRect(m_window, &bounds))
        return;
    MoveWindow(m_window, m_pagePosition.x - scroll.x, m_pagePosition.y - scroll.y, bounds.right - bounds.left,
               bounds.bottom - bounds.top, TRUE);
}

HWND QRVRunView::CreateChildWindow(const QRVRect& rect, ChildWindowCallback* callback) {
    const HINSTANCE instance(GetWindowLongPtrA(m_window, GWLP_HINSTANCE));
    if (!RegisterChildClass(instance)) {
        Report(kErrorClass);
        return HWND();
    }
    auto child = std::make_unique<ChildWindow>(callback, rect);
    if (!child->Create(instance, m_window)) {
        Report(kErrorWindow);
        return HWND();
    }
    const HWND window = child->GetWindow();
    // The object must keep its address while the window lives, since the window's user data points
    // at it.
    m_childWindows.push_back(std::move(child));
    return window;
}

// Erasing the object destroys the native window through its destructor; an unknown handle changes
// nothing.
void QRVRunView::DestroyChildWindow(HWND window) {
    std::erase_if(m_childWindows, [window](const auto& child) { return child->GetWindow() == window; });
}
