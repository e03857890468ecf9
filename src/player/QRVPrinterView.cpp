/*
 * Renders a page into a screen buffer instead of onto the display, using a real window that is
 * created without being shown. The window must exist before a page instance is handed over, and
 * the instance must be handed over before Render, which then prepares the objects and draws the
 * whole page in one flush. Messages reach the view through a pointer kept in the window's user
 * data; it is set after creation and cleared before destruction, so the view sees none of the
 * messages outside that span. What the view does not handle itself goes on to the run view it
 * derives from.
 */
#include "player/QRVPrinterView.h"

#include "model/QRVPageInstance.h"
#include "platform/WinUser.h"
#include "render/QRVScreenBuffer.h"

namespace {

// Falls back to the default handling while the user data is still 0, which is the case for the
// messages that arrive during creation and destruction.
LRESULT CALLBACK printerViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<QRVPrinterView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (view && view->HandleMessage(message, wParam, lParam, result))
        return result;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A class name can be registered only once per module, so a second printer view finds the class
// there and counts that as success.
bool RegisterPrinterViewClass(HINSTANCE instance) {
    WNDCLASSA existing;
    if (GetClassInfoA(instance, QRVPrinterView::kClassName, &existing))
        return true;
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = printerViewProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(HINSTANCE(), IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = QRVPrinterView::kClassName;
    return RegisterClassA(&windowClass) != 0;
}

} // namespace

QRVPrinterView::QRVPrinterView() : QRVRunView(kNumber) {}

// The child windows go first, while their parent still exists. The user data is cleared before
// DestroyWindow, because the messages that call sends would otherwise reach an object already
// being destroyed. The device context is given back while the window handle is still valid.
QRVPrinterView::~QRVPrinterView() {
    m_childWindows.clear();
    if (m_window && IsWindow(m_window)) {
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DeleteWindowContext();
        DestroyWindow(m_window);
    }
    // The base destructor runs next and works on this handle too, so it must not find a destroyed
    // window there.
    m_window = HWND();
}

bool QRVPrinterView::CreateViewWindow(HINSTANCE instance, const QRVRect& pageRect) {
    if (!RegisterPrinterViewClass(instance))
        return false;
    m_pageDesignRect = pageRect;
    m_pageArea = pageRect;
    // The rectangle is meant for the client area, so the frame on both sides and the caption are
    // added. With a frame of 4 and a caption of 19, a 640 x 480 page asks for a window of 648 x
    // 507.
    const int frameX = 2 * GetSystemMetrics(SM_CXFRAME), frameY = 2 * GetSystemMetrics(SM_CYFRAME);
    m_window = CreateWindowExA(0, kClassName, "QRV", WS_OVERLAPPED | WS_HSCROLL | WS_VSCROLL, pageRect.left,
                               pageRect.top, pageRect.GetWidth() + frameX,
                               pageRect.GetHeight() + frameY + GetSystemMetrics(SM_CYCAPTION), HWND(),
                               HMENU(), instance, nullptr);
    if (!m_window)
        return false;
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void QRVPrinterView::ShowPageInstance(QRVPageInstance& instance) {
    // The buffer is made once, before the base class lays the page out, because that layout
    // already resizes an existing buffer.
    if (!m_hasBuffer) {
        m_pageDesignRect = instance.GetPageRect();
        m_screenBuffer = std::make_unique<QRVScreenBuffer>(this, m_pageDesignRect, false);
        m_hasBuffer = true;
    }
    QRVRunView::ShowPageInstance(instance);
    // The page is drawn where it was designed, whatever the window's size.
    m_pageArea = m_pageDesignRect;
    instance.SetRect(m_pageArea);
    // With the visible part equal to the page and both offsets at 0, the centring and scrolling
    // that the base layout worked out from the client size are undone.
    m_bounds = m_pageArea;
    m_offsetX = m_offsetY = 0;
}

void QRVPrinterView::Render() {
    PrepareObjectSurfaces();
    if (!m_screenBuffer)
        return;
    // Flush is asked for the whole page explicitly, so the result does not depend on what was
    // marked dirty before. The object surfaces have to be ready by then.
    m_screenBuffer->AddDirtyRect(m_pageArea);
    m_screenBuffer->Flush();
}

bool QRVPrinterView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    // Only the printer deletes its view.
    if (message == WM_CLOSE)
        return true;
    if (message == WM_PAINT) {
        // The begin and end pair draws nothing but validates the window; without it Windows would
        // keep sending WM_PAINT.
        PAINTSTRUCT paint;
        BeginPaint(m_window, &paint);
        EndPaint(m_window, &paint);
        return true;
    }
    return QRVRunView::HandleMessage(message, wParam, lParam, result);
}
