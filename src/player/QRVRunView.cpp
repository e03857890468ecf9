/*
 * Shows one page instance in a window and turns window messages into actions for the page's
 * objects. A page change runs through ShowPageInstance, which lays the page out, and
 * PlayEntryTransition, after which EnterPage tells the page once that it has been entered. Objects
 * draw into the screen buffer, and Flush and OnPaint copy from there to the window. Two coordinate
 * systems meet here: m_offsetX and m_offsetY place the page in the client area, and m_bounds is
 * the client area seen in page coordinates, so both must change together. Update ties things up
 * after input: it flushes, sends a pending mouse move, refreshes the cursor and completes a
 * pending entry.
 */
#include "player/QRVRunView.h"

#include "events/QRVActionContext.h"
#include "events/QRVActionKinds.h"
#include "events/QRVNoticeActions.h"
#include "interfaces/QRVApp.h"
#include "model/QRVContainerCursorGuard.h"
#include "model/QRVObject.h"
#include "model/QRVPage.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPlayerPublication.h"
#include "objects/QRVGraphicalObject.h"
#include "platform/WinBase.h"
#include "platform/WinUser.h"
#include "player/QRVPlayer.h"
#include "render/QRVFX.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVPalette.h"
#include "render/QRVRenderServices.h"
#include "render/QRVScreenBuffer.h"
#include "render/QRVSurfaceObject.h"
#include "resources/QRVFileManager.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const QRVObjectCode kPlayerCode(0, 0, 1);
const QRVObjectCode kEscapeViewCode(0, 0, 5);

// The right and bottom edges are outside, so a point on the border of two adjoining rectangles
// belongs to only one of them.
bool Contains(const QRVRect& rect, const POINT& point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool IsKeyDown(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

QRVSurfaceObject* AsSurfaceObject(QRVRecursiveObjectContainer* node) {
    return dynamic_cast<QRVSurfaceObject*>(node);
}

// Visits the instance's objects from the topmost down, children included, until the visitor answers true.
template <class Visit> bool WalkFromTop(QRVPageInstance& instance, Visit visit) {
    // The guard supplies the cursor for this walk and gives it back on each way out, including the
    // early return when a visitor accepts.
    QRVContainerCursorGuard guard(instance);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = instance.GetLast(guard.GetCursor(), true); node;
         node = instance.GetPrevious(guard.GetCursor(), true)) {
        auto* object = dynamic_cast<QRVObject*>(node);
        if (object && AsSurfaceObject(node) && visit(*object))
            return true;
    }
    return false;
}

// The same objects in the opposite order, without a way to stop early.
template <class Visit> void WalkFromBottom(QRVPageInstance& instance, Visit visit) {
    QRVContainerCursorGuard guard(instance);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = instance.GetFirst(guard.GetCursor(), true); node;
         node = instance.GetNext(guard.GetCursor(), true)) {
        auto* object = dynamic_cast<QRVObject*>(node);
        if (object && AsSurfaceObject(node))
            visit(*object);
    }
}

QRVPlayerPublication* Publication() {
    return g_pQRVApp ? g_pQRVApp->GetPublication() : nullptr;
}

// The system cursor named "%" and its identifier in hexadecimal.
bool SystemCursorId(const KXString& name, uintptr_t& id) {
    // "%7F00" gives 0x7F00, which is 32512. A lone "%" is refused here, and "%xyz" below, because
    // strtoul then leaves the end pointer where it started.
    if (name.GetLength() < 2 || name.GetBuffer()[0] != '%')
        return false;
    char* end = nullptr;
    id = std::strtoul(name.GetBuffer() + 1, &end, 16);
    return end != name.GetBuffer() + 1;
}

// The path of a cursor file through the application's file manager; false when it names no file.
bool FindCursorFile(const QRVExternalResourceIdentifier& identifier, KXString& path) {
    QRVPlayerFileManager* manager = g_pQRVApp ? g_pQRVApp->GetFileManager() : nullptr;
    if (!manager || !manager->ResolvePath(identifier, path) || path.GetLength() == 0)
        return false;
    const DWORD attributes = GetFileAttributesA(path.GetBuffer());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

QRVRunView::QRVRunView(int32_t number) : QRVActionReceiver(QRVClassWord(0, kViewKind), number) {
    Register();
}

// A cursor loaded from a file is owned by the view and destroyed here, while system cursors are
// shared and left alone. The timer and the device context are given up while m_window still names
// the window they belong to.
QRVRunView::~QRVRunView() {
    if (m_cursorFromFile) {
        // Never leave the window system showing a cursor that is gone.
        if (GetCursor() == m_cursor)
            SetCursor(LoadCursorA(HINSTANCE(), IDC_ARROW));
        DestroyCursor(m_cursor);
    }
    StopAutoScroll();
    m_screenBuffer.reset();
    DeleteWindowContext();
    Unregister();
}

bool QRVRunView::HandleAction(QRVObjectAction& action, QRVActionContext&) {
    if (action.GetActionCode() != kCloseViewAction || !(action.GetTarget() == GetCode()))
        return false;
    // The close is posted, not sent, so this call returns before the window handles it and the
    // view is not torn down in the middle of its own action.
    PostMessageA(m_window, WM_CLOSE, 0, 0);
    return true;
}

// ---- Page changes ----

void QRVRunView::ShowPageInstance(QRVPageInstance& instance) {
    // Both flags belong to the page shown before. Clearing the pending entry keeps an Update that
    // comes before PlayEntryTransition from entering the new page too early.
    m_preloadDone = false;
    m_entryPending = false;
    m_pageColour = instance.GetPage().GetBackgroundColour();
    if (m_window)
        InvalidateRect(m_window, nullptr, FALSE);
    m_pageInstance = &instance;
    instance.SetRect(m_pageArea);
    m_bounds = m_pageArea;
    // Only the first page fills the client area directly.
    if (!m_windowCleared) {
        FillClient(m_pageColour);
        m_windowCleared = true;
    }
    // The cached context is dropped, so the next one is created with the origin of the new layout.
    DeleteWindowContext();
    // The client size has not changed, so without force the layout would return at once and the
    // new page would never get its area.
    LayoutPage(m_clientRect.right, m_clientRect.bottom, false, true);
    m_pageEntered = false;
    // The pointer may rest over a new object without moving, so the next Update sends a move on
    // its behalf.
    m_mouseMovePending = true;
}

void QRVRunView::PlayExitTransition() {
    // The objects that held the focus and the capture are told they lost them while their page is
    // still the view's.
    ReleaseFocusObject(m_focusObject);
    ReleaseCaptureObject(m_captureObject);
    // From here on GetShownContainer answers null and Update has no page to enter, while the local
    // pointer still gives access to the page's exit effect.
    QRVPageInstance* leaving = m_pageInstance;
    m_pageInstance = nullptr;
    if (!m_window || !leaving || !m_screenBuffer)
        return;
    std::unique_ptr<QRVFX> effect(leaving->GetPage().CreateExitEffect(m_screenBuffer.get(), this));
    if (!effect)
        return;
    // The buffer is filled with the page colour before the effect starts, so the effect leads from
    // the old page to a plain area.
    QRVGraphicsContext* buffer = m_screenBuffer->GetContext();
    buffer->SetSolidBrush(m_pageColour);
    buffer->SetSolidPen(m_pageColour);
    buffer->DrawRectangle(m_screenBuffer->GetBounds());
    m_screenBuffer->ReleaseContext();
    // A modal effect has finished when RunTransition returns and is destroyed here. Any other
    // effect is released to the screen buffer and goes on after this method has returned.
    if (effect->CanRunModal(true)) {
        RunTransition(*effect, m_pageArea, 1, 0);
        effect.reset();
        if (QRVGraphicsContext* window = GetWindowContext()) {
            window->SetSolidBrush(m_pageColour);
            window->SetSolidPen(m_pageColour);
            window->DrawRectangle(m_bounds);
        }
        DeleteWindowContext();
        return;
    }
    QRVFX* running = effect.release();
    m_screenBuffer->SetTransition(running);
    running->Start(0);
}

// The entry is marked as pending first, because with an effect that is not modal it is a later
// Update that enters the page. Without a buffer, a page or an effect there is nothing to wait for
// and EnterPage is called directly.
void QRVRunView::PlayEntryTransition() {
    m_entryPending = true;
    PrepareObjectSurfaces();
    if (!m_screenBuffer || !m_pageInstance) {
        EnterPage();
        return;
    }
    // The new page is drawn before its effect is created.
    m_screenBuffer->Flush();
    std::unique_ptr<QRVFX> effect(m_pageInstance->GetPage().CreateEntryEffect(m_screenBuffer.get(), this));
    if (!effect) {
        EnterPage();
        return;
    }
    if (effect->CanRunModal(true)) {
        RunTransition(*effect, m_pageArea, 1, 0);
        effect.reset();
        EnterPage();
        return;
    }
    // The first update after the effect has ended enters the page.
    QRVFX* running = effect.release();
    m_screenBuffer->SetTransition(running);
    running->Start(0);
}

void QRVRunView::EnterPage() {
    // With an entry pending, this Update can itself call EnterPage. That inner call enters the
    // page, because its own Update returns at the guard, and the check below then stops the outer
    // call from entering a second time.
    Update();
    if (m_pageEntered || !m_pageInstance)
        return;
    // Set before the page is told, so an Update caused by the objects' reactions does not enter it
    // again.
    m_pageEntered = true;
    m_pageInstance->OnPageEntered();
}

bool QRVRunView::IsTransitionDone() {
    return !m_screenBuffer || m_screenBuffer->IsTransitionDone();
}

// The flush brings outstanding changes onto the screen first, so the effect does not start over a
// stale picture.
void QRVRunView::RunTransition(QRVFX& effect, const QRVRect& rect, int32_t first, int32_t second) {
    if (m_screenBuffer)
        m_screenBuffer->Flush();
    effect.RunModal(rect, first, second);
}

void QRVRunView::PrepareObjectSurfaces() {
    if (!m_pageInstance)
        return;
    // The flags are brought up to date before the surfaces are rebuilt.
    updateChildFlags(*m_pageInstance);
    rebuildChildSurfaces(*m_pageInstance);
}

// Creates the effect and hands it over without starting it; the caller owns the result. Null also
// stands for an effect that exists but cannot run modally, which is destroyed here.
QRVFX* QRVRunView::RunObjectEffect(const QRVFXManager::FXParams& reference) {
    QRVPlayerFXManager* effects = g_pQRVApp ? g_pQRVApp->GetEffectManager() : nullptr;
    if (!effects || !m_screenBuffer)
        return nullptr;
    std::unique_ptr<QRVFX> effect(effects->CreateEffect(reference, m_screenBuffer.get(), nullptr, this));
    if (!effect || !effect->CanRunModal(false))
        return nullptr;
    return effect.release();
}

void QRVRunView::PreloadNextPage() {
    // Runs once for each page shown; ShowPageInstance clears the flag again.
    if (m_preloadDone || !m_pageInstance)
        return;
    m_pageInstance->GetPage().PreloadFollowingPages();
    m_preloadDone = true;
}

QRVObjectCode QRVRunView::GetCurrentPageCode() const {
    return m_pageInstance ? m_pageInstance->GetPageCode() : QRVObjectCode::None();
}

// ---- Drawing surface ----

void QRVRunView::InvalidateAll() {
    // The buffer's own invalidation reaches this surface too, and the buffer repaints from the objects.
    if (m_screenBuffer && m_pageArea.left >= 0)
        m_screenBuffer->AddDirtyRect(m_pageArea);
    else if (m_pageArea.left >= 0)
        AddDirtyRect(m_pageArea);
}

void QRVRunView::Flush() {
    if (!m_window) {
        QRVDrawingSurface::Flush();
        return;
    }
    // A flush inside another one finds the device context already held, uses it and leaves its
    // release to the outer call.
    const bool held = m_flushDC != HDC();
    if (!held) {
        // A context cached earlier wraps a different device context; dropping it makes
        // GetWindowContext build the next one on m_flushDC.
        DeleteWindowContext();
        m_flushDC = GetDC(m_window);
    }
    // The caret inverts pixels: painted over while shown, it would leave its inverse behind.
    const bool caretHidden = HideCaret(m_window) != FALSE;
    QRVDrawingSurface::Flush();
    // The graphics context must go before the device context under it is released.
    DeleteWindowContext();
    if (caretHidden)
        ShowCaret(m_window);
    if (!held) {
        ReleaseDC(m_window, m_flushDC);
        m_flushDC = HDC();
    }
}

void QRVRunView::PaintRect(const QRVRect& rect) {
    if (m_screenBuffer)
        m_screenBuffer->CopyTo(rect, rect);
}

// A window offers no direct access to its pixels, so every pointer is answered as null; the mask
// pointer is optional.
void QRVRunView::LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header, QRVRect&) {
    *bits = nullptr;
    *header = nullptr;
    if (maskBits)
        *maskBits = nullptr;
}

// Answers the strip that the move uncovers. For a rectangle from 0 to 100, dx = -10 gives the
// strip from 90 to 100 and dx = 10 the one from 0 to 10. The horizontal move is looked at first,
// so the strip describes a move along one axis.
QRVRect QRVRunView::ScrollRect(const QRVRect& rect, int32_t dx, int32_t dy) {
    QRVRect strip = rect;
    if (dx < 0)
        strip.left = rect.right + dx;
    else if (dx > 0)
        strip.right = rect.left + dx;
    else if (dy < 0)
        strip.top = rect.bottom + dy;
    else
        strip.bottom = rect.top + dy;
    if (m_window) {
        const QRVRect inWindow = PageToWindowRect(rect);
        ScrollWindow(m_window, dx, dy, &inWindow, &inWindow);
    }
    return strip;
}

QRVRecursiveObjectContainer* QRVRunView::GetShownContainer() {
    return m_pageInstance;
}

// The context is cached until DeleteWindowContext. During a flush it borrows m_flushDC; otherwise
// it gets its own device context and notes it in m_contextDC, so that only that one is released
// later. The origin lets callers draw in page coordinates.
QRVGraphicsContext* QRVRunView::GetWindowContext() {
    if (!m_window)
        return nullptr;
    if (!m_windowContext) {
        HDC dc = m_flushDC;
        if (!dc)
            dc = m_contextDC = GetDC(m_window);
        m_windowContext = std::make_unique<QRVGraphicsContext>(dc);
        m_windowContext->SetOrigin(m_bounds.left, m_bounds.top);
        if (QRVPalette* palette = QRVApplicationPalette()) {
            m_windowContext->SelectPalette(palette->GetHandle());
            m_windowContext->RealizePalette();
        }
    }
    return m_windowContext.get();
}

void QRVRunView::DeleteWindowContext() {
    m_windowContext.reset();
    if (m_contextDC) {
        ReleaseDC(m_window, m_contextDC);
        m_contextDC = HDC();
    }
}

int32_t QRVRunView::GetViewDepth() {
    HDC screen = GetDC(HWND());
    const int32_t depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(HWND(), screen);
    return depth;
}

int QRVRunView::Update() {
    // Input handlers call Update again through the objects' actions; the guard turns those inner
    // calls into no-ops.
    if (m_updateGuard)
        return 1;
    ++m_updateGuard;
    Flush();
    if (m_mouseMovePending) {
        m_mouseMovePending = false;
        const POINT last = m_pointer;
        // DispatchMouseMove ignores a point equal to the stored one, so the stored pointer is
        // shifted by one pixel to get the move through. The dispatch puts the true position back.
        m_pointer = POINT{last.x - 1, last.y};
        DispatchMouseMove(last);
    }
    if (m_cursorRefresh)
        UpdateCursor();
    // Still guarded: the entry's own update returns at once.
    if (!m_pageEntered && m_entryPending && m_pageInstance && IsTransitionDone())
        EnterPage();
    --m_updateGuard;
    return 1;
}

// ---- Geometry ----

int QRVRunView::LayoutPage(int32_t cx, int32_t cy, bool invalidate, bool force) {
    // A layout started from inside a layout is refused with 0; a size change reported meanwhile is
    // picked up through m_sizePending instead.
    if (m_layoutGuard)
        return 0;
    ++m_layoutGuard;
    // A scroll bar that the layout shows or hides resizes the client area inside the layout; that size is
    // laid out again here, a bounded number of times, so bars that disagree with a size cannot re-enter
    // the layout without end.
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        m_sizePending = false;
        LayoutOnce(cx, cy, invalidate, force);
        if (!m_sizePending)
            break;
        cx = m_pendingSize.x;
        cy = m_pendingSize.y;
        // Further passes must repaint, since the client area changed after the caller made its
        // choice, and they are not forced, so a size that is already laid out ends the loop.
        invalidate = true;
        force = false;
    }
    m_sizePending = false;
    --m_layoutGuard;
    return 1;
}

void QRVRunView::LayoutOnce(int32_t cx, int32_t cy, bool invalidate, bool force) {
    if (!force && cx == m_clientRect.right && cy == m_clientRect.bottom)
        return;
    m_clientRect = QRVRect(0, 0, cx, cy);
    if (!m_pageInstance) {
        // A left edge of -1 means that there is no page area; InvalidateAll and FillMargins test
        // for it.
        m_pageArea.left = -1;
        return;
    }
    int32_t w = 0, h = 0;
    ComputePageSize(cx, cy, w, h);
    if (!m_noScrollBars && m_window) {
        const int32_t fullWidth = cx, fullHeight = cy;
        SettleClientForBars(w, h, cx, cy);
        m_clientRect = QRVRect(0, 0, cx, cy);
        // A page that stretches fits the room the bars leave.
        if (cx != fullWidth || cy != fullHeight)
            ComputePageSize(cx, cy, w, h);
    }
    // Keeps the far edge of the page from moving inside the window. With a page 1000 wide, a
    // client width of 400 and an offset of -700, the result is max(-700, -600) = -600, so the bar
    // below is set to 600.
    m_offsetX = std::max(m_offsetX, cx - w);
    m_offsetY = std::max(m_offsetY, cy - h);
    if (!m_noScrollBars) {
        // Windows hides a bar when its page size covers the whole range, and the range 0 to w
        // holds w + 1 positions. Passing cx + 1 therefore shows the bar exactly when w is larger
        // than cx, and the greatest position is w - cx: 1000 - 401 + 1 = 600 for a page of 1000 in
        // a width of 400.
        SetScrollBar(kHorizontal, w, cx + 1, std::max(0, -m_offsetX));
        SetScrollBar(kVertical, h, cy + 1, std::max(0, -m_offsetY));
    }
    m_pageArea = QRVRect(0, 0, w, h);
    // A page smaller than the window is centred: 600 in 800 gives an offset of 100. Otherwise the
    // offset stays at 0 or below, where its negative is the scroll position.
    m_offsetX = w < cx ? (cx - w) / 2 : std::min(m_offsetX, 0);
    m_offsetY = h < cy ? (cy - h) / 2 : std::min(m_offsetY, 0);
    m_pageInstance->SetRect(m_pageArea);
    // The visible part is derived from the offsets and the client area, so it follows once both
    // are final and before anything is repainted.
    MoveVisiblePart();
    if (m_screenBuffer)
        m_screenBuffer->Resize(m_pageArea);
    NoteChildPositions();
    InvalidateMargins(w, h);
    if (invalidate) {
        InvalidateAll();
        Update();
    }
}

// Starts with the room available, limited by the chapter size if there is one, and raises it to at
// least the design size. A direction that does not stretch then falls back to the design size: a
// design of 800 x 600 in a room of 1000 x 700 stays 800 x 600, or becomes 1000 x 600 if it
// stretches only horizontally.
void QRVRunView::ComputePageSize(int32_t cx, int32_t cy, int32_t& w, int32_t& h) const {
    w = cx;
    h = cy;
    if (m_chapterSize.right > m_chapterSize.left) {
        w = std::min(w, m_chapterSize.GetWidth());
        h = std::min(h, m_chapterSize.GetHeight());
    }
    w = std::max(w, m_pageDesignRect.right);
    h = std::max(h, m_pageDesignRect.bottom);
    if (m_pageInstance->IsHeightFromContent()) {
        // The height depends on the width here, so the width has to be settled first.
        h = std::max(h, m_pageInstance->GetHeightForWidth(w));
    } else {
        if (!m_pageInstance->IsHorizontallyStretched())
            w = m_pageDesignRect.right;
        if (!m_pageInstance->IsVerticallyStretched())
            h = m_pageDesignRect.bottom;
    }
    // The height follows the width and replaces what was worked out above: a design of 800 x 600
    // at a width of 1000 gives 750. The product is formed in 64 bits so that large sizes do not
    // overflow.
    if (m_keepProportions && m_pageDesignRect.right != 0)
        h = static_cast<int32_t>(int64_t{w} * m_pageDesignRect.bottom / m_pageDesignRect.right);
}

void QRVRunView::SettleClientForBars(int32_t w, int32_t h, int32_t& cx, int32_t& cy) const {
    // The size passed in already lacks the bars shown at the moment; the window style tells which
    // ones to add back.
    const auto style = static_cast<DWORD>(GetWindowLongA(m_window, GWL_STYLE));
    const int32_t barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int32_t barHeight = GetSystemMetrics(SM_CYHSCROLL);
    // The client area without bars; a bar is needed where the page is larger than the window, counting
    // the room the other bar takes once that one is needed.
    const int32_t fullWidth = cx + ((style & WS_VSCROLL) ? barWidth : 0);
    const int32_t fullHeight = cy + ((style & WS_HSCROLL) ? barHeight : 0);
    // One bar can make the other necessary. Take 400 x 300 without bars, bars of 16 and a page of
    // 390 x 310: the height needs a vertical bar, which leaves 384 for a width of 390, so the
    // horizontal bar comes too and the client area becomes 384 x 284.
    bool horizontal = w > fullWidth;
    bool vertical = h > fullHeight || (horizontal && h > fullHeight - barHeight);
    horizontal = horizontal || (vertical && w > fullWidth - barWidth);
    cx = std::max(0, fullWidth - (vertical ? barWidth : 0));
    cy = std::max(0, fullHeight - (horizontal ? barHeight : 0));
}

// A positive offset means a centred page with a strip on both sides of it. Each strip lies outside
// the page, so page invalidation does not cover it.
void QRVRunView::InvalidateMargins(int32_t w, int32_t h) {
    if (!m_window)
        return;
    const int32_t cx = m_clientRect.right, cy = m_clientRect.bottom;
    if (m_offsetY > 0) {
        const RECT strips[2] = {{0, 0, cx, m_offsetY}, {0, h + m_offsetY, cx, cy}};
        InvalidateRect(m_window, &strips[0], TRUE);
        InvalidateRect(m_window, &strips[1], TRUE);
    }
    if (m_offsetX > 0) {
        const RECT strips[2] = {{0, 0, m_offsetX, cy}, {m_offsetX + w, 0, cx, cy}};
        InvalidateRect(m_window, &strips[0], TRUE);
        InvalidateRect(m_window, &strips[1], TRUE);
    }
}

void QRVRunView::MoveVisiblePart() {
    // An offset of -50 makes the visible part start at page coordinate 50, and a centring offset
    // of 100 makes it start at -100. A cached context has to follow, or it would draw at the old
    // place.
    m_bounds = m_clientRect.GetTranslated(-m_offsetX, -m_offsetY);
    if (m_windowContext)
        m_windowContext->SetOrigin(m_bounds.left, m_bounds.top);
}

void QRVRunView::SetScrollBar(Bar bar, int32_t maximum, int32_t page, int32_t position) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(std::max(page, 0));
    info.nPos = position;
    SetScrollInfo(m_window, bar == kHorizontal ? SB_HORZ : SB_VERT, &info, TRUE);
}

QRVRunView::ScrollBar QRVRunView::GetScrollBar(Bar bar) const {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (!m_window || !GetScrollInfo(m_window, bar == kHorizontal ? SB_HORZ : SB_VERT, &info))
        return ScrollBar();
    return ScrollBar{info.nMax, static_cast<int32_t>(info.nPage), info.nPos};
}

void QRVRunView::ScrollTo(Bar bar, int32_t position) {
    // Going from 30 to 50 moves the contents by -20. The pixels still valid are shifted and only
    // the uncovered part is invalidated. The offsets change after that, and then everything
    // derived from them.
    const int32_t change = position - GetScrollBar(bar).position;
    if (change == 0)
        return;
    if (m_window) {
        SetScrollPos(m_window, bar == kHorizontal ? SB_HORZ : SB_VERT, position, TRUE);
        const int dx = bar == kHorizontal ? -change : 0;
        const int dy = bar == kVertical ? -change : 0;
        ScrollWindowEx(m_window, dx, dy, nullptr, nullptr, HRGN(), nullptr, SW_INVALIDATE);
    }
    (bar == kHorizontal ? m_offsetX : m_offsetY) = -position;
    MoveVisiblePart();
    MoveChildWindows();
}

void QRVRunView::NoteChildPositions() {
    for (auto& child : m_childWindows)
        child->NotePagePosition(GetScrollPositions());
}

void QRVRunView::MoveChildWindows() {
    for (auto& child : m_childWindows)
        child->FollowScroll(GetScrollPositions());
}

void QRVRunView::OnScroll(int bar, WPARAM wParam) {
    const ScrollBar state = GetScrollBar(static_cast<Bar>(bar));
    const int32_t far = state.maximum - state.page;
    int32_t position = state.position;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        if (position > 0)
            --position;
        break;
    case SB_LINEDOWN:
        if (position < far)
            ++position;
        break;
    case SB_PAGEUP:
        position = std::max(0, position - state.page);
        break;
    case SB_PAGEDOWN:
        position = std::min(far, position + state.page);
        break;
    case SB_THUMBTRACK:
        // The scroll message carries the thumb's position in its high 16 bits.
        position = HIWORD(wParam);
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = state.maximum;
        break;
    // Other notifications, such as the end of scrolling, leave the position as it is, and ScrollTo
    // then does nothing.
    default:
        break;
    }
    ScrollTo(static_cast<Bar>(bar), position);
}

void QRVRunView::OnMouseWheel(int32_t delta) {
    const ScrollBar state = GetScrollBar(kVertical);
    if (state.maximum == 0)
        return;
    const int32_t far = std::max(0, state.maximum - state.page);
    // One notch of 120 moves the page 20 units, with the sign turned because rolling forward means
    // going up: 120 gives -20 and -60 gives 10.
    ScrollTo(kVertical, std::clamp(state.position + (delta * -20) / 120, 0, far));
}

void QRVRunView::UpdateAutoScroll(const POINT& point, const POINT& previous) {
    // Scrolling at the edges stands in for the scroll bars, so it is active only in a view without
    // them.
    if (!m_noScrollBars)
        return;
    int32_t dirX = 0, dirY = 0;
    if (Contains(m_clientRect, point)) {
        if (m_offsetX <= 0) {
            // Scrolling starts only when the pointer moves towards the edge within the zone; once
            // it runs, staying in the zone is enough to keep it going. A positive offset means
            // that the page is smaller than the window in that direction, so the edge is ignored.
            if (point.x > m_clientRect.right - kEdgeZone && (point.x > previous.x || m_autoScroll))
                dirX = 1;
            else if (point.x < kEdgeZone && (point.x < previous.x || m_autoScroll))
                dirX = -1;
        }
        if (m_offsetY <= 0) {
            if (point.y < kEdgeZone && (point.y < previous.y || m_autoScroll))
                dirY = -1;
            else if (point.y > m_clientRect.bottom - kEdgeZone && (point.y > previous.y || m_autoScroll))
                dirY = 1;
        }
    }
    if (dirX != 0 || dirY != 0)
        StartAutoScroll(kEdgeZone * dirX, kEdgeZone * dirY);
    else if (m_autoScroll)
        StopAutoScroll();
}

void QRVRunView::StartAutoScroll(int32_t stepX, int32_t stepY) {
    m_autoScrollX = stepX;
    m_autoScrollY = stepY;
    // When scrolling already runs, only the steps change; the timer and the capture are kept.
    if (m_autoScroll)
        return;
    m_autoScroll = true;
    SetTimer(m_window, kAutoScrollTimer, 100, nullptr);
    // With the mouse captured, moves outside the window still arrive. Such a point lies in no
    // zone, and UpdateAutoScroll then stops the scrolling.
    SetCapture(m_window);
}

void QRVRunView::StopAutoScroll() {
    if (!m_autoScroll)
        return;
    m_autoScroll = false;
    KillTimer(m_window, kAutoScrollTimer);
    ReleaseCapture();
}

void QRVRunView::AutoScrollStep() {
    // The page's far edge stops at the window's far edge and its near edge at 0.
    const int32_t x =
        std::clamp(m_offsetX - m_autoScrollX, std::min(0, m_clientRect.right - m_pageArea.right), 0);
    const int32_t y =
        std::clamp(m_offsetY - m_autoScrollY, std::min(0, m_clientRect.bottom - m_pageArea.bottom), 0);
    const int dx = x - m_offsetX, dy = y - m_offsetY;
    if (dx == 0 && dy == 0)
        return;
    if (m_window)
        ScrollWindowEx(m_window, dx, dy, nullptr, nullptr, HRGN(), nullptr, SW_INVALIDATE);
    m_offsetX = x;
    m_offsetY = y;
    MoveVisiblePart();
    MoveChildWindows();
}

void QRVRunView::OnTimer(WPARAM timer) {
    if (timer == kAutoScrollTimer && m_autoScroll)
        AutoScrollStep();
}

void QRVRunView::OnSize(WPARAM type, int32_t width, int32_t height) {
    // A minimized window has no useful client size, so the page keeps its layout until the window
    // comes back.
    if (type == SIZE_MINIMIZED)
        return;
    // A size that comes while the layout runs is laid out by the layout's next pass.
    if (m_layoutGuard) {
        m_pendingSize = POINT{width, height};
        m_sizePending = true;
        return;
    }
    LayoutPage(width, height, true, false);
}

void QRVRunView::FillClient(uint32_t colour) {
    if (!m_window)
        return;
    HDC dc = GetDC(m_window);
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush) {
        const RECT all = m_clientRect;
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    } else if (g_pQRVApp) {
        g_pQRVApp->ReportError(QRVGraphicsContext::kErrorBrush);
    }
    ReleaseDC(m_window, dc);
}

void QRVRunView::FillMargins(QRVGraphicsContext& context) {
    if (m_pageArea.left < 0)
        return;
    context.SetSolidBrush(m_pageColour);
    context.SetSolidPen(m_pageColour);
    // The strips in page coordinates, the coordinates of the context.
    const QRVRect visible = m_bounds;
    // The visible part begins at minus the offset. For an offset of 100, a page 600 wide and a
    // client width of 800, the strips run from -100 to 0 and from 600 to 700.
    if (m_offsetX > 0) {
        context.DrawRectangle({visible.left, visible.top, 0, visible.bottom});
        context.DrawRectangle({m_pageArea.right, visible.top, visible.right, visible.bottom});
    }
    if (m_offsetY > 0) {
        context.DrawRectangle({visible.left, visible.top, visible.right, 0});
        context.DrawRectangle({visible.left, m_pageArea.bottom, visible.right, visible.bottom});
    }
}

void QRVRunView::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    {
        // The inner block ends the life of the graphics context before EndPaint gives back the
        // device context it uses.
        QRVGraphicsContext context(dc);
        context.SetOrigin(m_bounds.left, m_bounds.top);
        if (QRVPalette* palette = QRVApplicationPalette()) {
            context.SelectPalette(palette->GetHandle());
            context.RealizePalette();
        }
        FillMargins(context);
        QRVRect area;
        // While a transition runs the buffer is not copied here, since that would show the
        // finished picture over the effect; only the margins are painted. Otherwise just the part
        // of the page inside the invalid rectangle is copied.
        if (m_screenBuffer && m_screenBuffer->IsTransitionDone() &&
            area.SetIntersection(WindowToPageRect(QRVRect(paint.rcPaint.left, paint.rcPaint.top,
                                                          paint.rcPaint.right, paint.rcPaint.bottom)),
                                 m_pageArea))
            m_screenBuffer->BlitTo(area, area, context);
    }
    EndPaint(m_window, &paint);
}

// ---- Input ----

uint32_t QRVRunView::ModifierBits(bool altOnly) const {
    uint32_t bits = IsKeyDown(VK_MENU) ? QRVGraphicalObjectAction::kAlt : 0;
    if (altOnly)
        return bits;
    if (IsKeyDown(VK_CONTROL))
        bits |= QRVGraphicalObjectAction::kCtrl;
    if (IsKeyDown(VK_SHIFT))
        bits |= QRVGraphicalObjectAction::kShift;
    return bits;
}

// The caller owns the action. The pointer position and the rectangle in it are both in page
// coordinates.
QRVObjectAction* QRVRunView::MakePointerAction(const QRVObject& target, uint32_t code,
                                               uint32_t modifiers) const {
    auto* action = new QRVGraphicalObjectAction();
    action->SetTarget(target.GetCode());
    action->SetActionCode(code);
    action->SetViewCode(GetCode());
    action->SetPageCode(GetCurrentPageCode());
    action->m_x = m_pointer.x;
    action->m_y = m_pointer.y;
    action->m_pageRect = m_pageArea;
    action->m_modifiers = modifiers;
    return action;
}

// The answer is left in m_lastTaken, which the next send overwrites, so callers read it straight
// after the call.
void QRVRunView::SendToObject(QRVObject& object, QRVObjectAction& action) {
    QRVActionContext context(g_pQRVApp, this, g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr,
                             g_pQRVApp ? g_pQRVApp->GetSoundManager() : nullptr);
    m_lastTaken = object.HandleAction(action, context);
}

void QRVRunView::StorePointer(LPARAM lParam) {
    const POINT window{LOWORD(lParam), HIWORD(lParam)};
    m_pointer = WindowToPagePoint(window);
}

int QRVRunView::DispatchMouseAction(uint32_t code) {
    m_cursorRefresh = true;
    if (!m_pageInstance)
        return 0;
    const uint32_t modifiers = ModifierBits(false);
    // An object that holds the capture gets the action wherever the pointer is, and no other
    // object is asked, even if it refuses.
    if (m_captureObject) {
        std::unique_ptr<QRVObjectAction> action(MakePointerAction(*m_captureObject, code, modifiers));
        SendToObject(*m_captureObject, *action);
        return m_lastTaken ? 1 : 0;
    }
    const bool taken = WalkFromTop(*m_pageInstance, [&](QRVObject& object) {
        // Objects are asked from the top down and only where the pointer lies inside them; the
        // first that takes the action ends the search, so covered objects see only what those
        // above refused.
        if (!Contains(AsSurfaceObject(&object)->GetCurrentRect(), m_pointer))
            return false;
        std::unique_ptr<QRVObjectAction> action(MakePointerAction(object, code, modifiers));
        SendToObject(object, *action);
        return m_lastTaken;
    });
    Update();
    return taken ? 1 : 0;
}

void QRVRunView::DispatchMouseMove(const POINT& pagePoint) {
    if (pagePoint.x == m_pointer.x && pagePoint.y == m_pointer.y)
        return;
    m_pointer = pagePoint;
    m_pointerIdle = false;
    // The wanted cursor goes back to the publication's default before the objects are told, so an
    // object that wants another one has to ask for it on every move.
    if (QRVPlayerPublication* publication = Publication())
        m_wantedCursor = publication->GetPublicationProperties().m_DefaultCursor;
    m_cursorRefresh = true;
    if (m_pageInstance) {
        const uint32_t modifiers = ModifierBits(true);
        auto sendIfVisible = [&](QRVObject& object, uint32_t code) {
            if (!AsSurfaceObject(&object)->IsVisible())
                return;
            std::unique_ptr<QRVObjectAction> action(MakePointerAction(object, code, modifiers));
            SendToObject(object, *action);
        };
        // The answer is always false, so the walk does not stop at an object that takes the move.
        // Every visible object hears of it wherever the pointer is, first with code 8 from the top
        // down and then with code 22 from the bottom up.
        WalkFromTop(*m_pageInstance, [&](QRVObject& object) {
            sendIfVisible(object, 8);
            return false;
        });
        WalkFromBottom(*m_pageInstance, [&](QRVObject& object) { sendIfVisible(object, 22); });
    }
    Update();
}

bool QRVRunView::HandleEscapeKey(WPARAM key) {
    QRVPlayerPublication* publication = Publication();
    if (key != VK_ESCAPE || !publication || !publication->EscapeExits())
        return false;
    // The exit action goes to the application instead of the page, so no object sees the key press
    // when the publication allows leaving by Escape.
    QRVPlayerGotoPageAction exitAction;
    exitAction.SetTarget(kPlayerCode);
    exitAction.SetActionCode(QRVPlayer::kExitAction);
    exitAction.m_gotoViewCode = kEscapeViewCode;
    g_pQRVApp->DeliverAction(exitAction);
    return true;
}

int QRVRunView::DispatchKeyAction(uint32_t code, WPARAM wParam, LPARAM lParam) {
    if (code == QRVKeyboardObjectAction::kKeyDown && HandleEscapeKey(wParam))
        return 1;
    m_cursorRefresh = true;
    if (!m_pageInstance)
        return 0;
    const QRVObjectCode pageCode = GetCurrentPageCode();
    auto send = [&](QRVObject& object) {
        QRVKeyboardObjectAction action(object.GetCode(), code, GetCode(), pageCode,
                                       static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
        SendToObject(object, action);
        return m_lastTaken;
    };
    // The focused object gets the key first. If it refuses, the others are asked from the top
    // down, and it is skipped there so that it does not get the same key twice.
    if (m_focusObject) {
        const bool taken = send(*m_focusObject);
        Update();
        if (taken)
            return 1;
    }
    const bool taken = WalkFromTop(
        *m_pageInstance, [&](QRVObject& object) { return &object != m_focusObject && send(object); });
    Update();
    return taken ? 1 : 0;
}

void QRVRunView::OnButton(uint32_t code, LPARAM lParam) {
    StorePointer(lParam);
    if (code == 2) {
        // The flags for pressed buttons are kept for OnKillFocus, which ends a press whose release
        // the window will not receive.
        m_leftDown = true;
        SetFocus(m_window);
    } else if (code == 3) {
        m_leftDown = false;
    } else if (code == 5) {
        m_rightDown = true;
    } else if (code == 6) {
        m_rightDown = false;
    }
    DispatchMouseAction(code);
}

void QRVRunView::OnMouseMove(LPARAM lParam) {
    const POINT window{LOWORD(lParam), HIWORD(lParam)};
    const POINT page = WindowToPagePoint(window);
    if (page.x == m_pointer.x && page.y == m_pointer.y)
        return;
    // Called before the dispatch because m_pointer still holds the previous position, which is
    // needed to tell the direction of the move.
    UpdateAutoScroll(window, PageToWindowPoint(m_pointer));
    DispatchMouseMove(WindowToPagePoint(window));
}

void QRVRunView::OnKey(uint32_t code, WPARAM wParam, LPARAM lParam) {
    if (code == QRVKeyboardObjectAction::kKeyDown) {
        // The key and its data are remembered so that OnKillFocus can send a matching release.
        m_keyDown = true;
        m_downKey = wParam;
        m_downKeyData = lParam;
    } else if (code == QRVKeyboardObjectAction::kKeyUp) {
        m_keyDown = false;
    }
    DispatchKeyAction(code, wParam, lParam);
}

void QRVRunView::OnKillFocus() {
    // A press that the window will never see end still ends for the objects.
    if (m_leftDown)
        DispatchMouseAction(3);
    if (m_rightDown)
        DispatchMouseAction(6);
    if (m_keyDown)
        DispatchKeyAction(QRVKeyboardObjectAction::kKeyUp, m_downKey & 0xFFFF, m_downKeyData);
    // Cleared after the releases, so losing the focus again does not repeat them.
    m_leftDown = m_rightDown = m_keyDown = false;
}

// Only the object that currently holds the role can give it up; null or another object changes
// nothing. The holder is cleared before the object is told, so a handler that releases again finds
// nothing left to do.
void QRVRunView::ReleaseHolder(QRVObject*& holder, QRVObject* object, uint32_t code) {
    if (!object || holder != object)
        return;
    holder = nullptr;
    std::unique_ptr<QRVObjectAction> action(MakePointerAction(*object, code, ModifierBits(false)));
    SendToObject(*object, *action);
}

// The previous holder is told of its loss before the new one is stored. Setting the same object
// again also sends it that notice.
void QRVRunView::SetFocusObject(QRVObject* object) {
    ReleaseFocusObject(m_focusObject);
    m_focusObject = object;
}

void QRVRunView::ReleaseFocusObject(QRVObject* object) {
    ReleaseHolder(m_focusObject, object, 16);
}

void QRVRunView::SetCaptureObject(QRVObject* object) {
    ReleaseCaptureObject(m_captureObject);
    m_captureObject = object;
}

void QRVRunView::ReleaseCaptureObject(QRVObject* object) {
    ReleaseHolder(m_captureObject, object, 17);
}

void QRVRunView::SetCursorResource(const QRVExternalResourceIdentifier* identifier) {
    if (!identifier)
        return;
    // An empty path does not replace the wanted cursor; it only asks for a refresh when something
    // other than the arrow is showing.
    if (identifier->GetPath().GetLength() != 0)
        m_wantedCursor = *identifier;
    else if (GetCursor() != LoadCursorA(HINSTANCE(), IDC_ARROW))
        m_cursorRefresh = true;
}

void QRVRunView::UpdateCursor() {
    QRVExternalResourceIdentifier wanted = m_wantedCursor;
    if (g_pQRVApp && g_pQRVApp->GetCursorMode() != 0)
        if (QRVPlayerPublication* publication = Publication())
            wanted = publication->GetPublicationProperties().m_BusyCursor;
    // The system's cursor is compared as well as the resource, because it may have been changed
    // outside this view.
    const bool sameAsShown = GetCursor() == m_cursor && wanted.IsSameResource(m_shownCursor);
    if (sameAsShown || wanted.GetPath().GetLength() == 0) {
        if (m_cursor && GetCursor() != m_cursor)
            SetCursor(m_cursor);
        m_cursorRefresh = false;
        return;
    }
    uintptr_t id = 0;
    HCURSOR cursor = HCURSOR();
    bool fromFile = false;
    if (SystemCursorId(wanted.GetPath(), id)) {
        cursor = LoadCursorA(HINSTANCE(), MAKEINTRESOURCEA(id));
    } else {
        KXString path;
        // The refresh flag stays set here, so the next Update looks for the file again; the cursor
        // shown is left alone.
        if (!FindCursorFile(wanted, path))
            return;
        cursor = LoadCursorFromFileA(path.GetBuffer());
        // Only a cursor really loaded from the file is marked as owned. The arrow used in its
        // place is shared and must not be destroyed.
        fromFile = cursor != HCURSOR();
        if (!fromFile)
            cursor = LoadCursorA(HINSTANCE(), IDC_ARROW);
    }
    // The new cursor is set before the old one is destroyed, since a cursor must not be destroyed
    // while it is in use.
    SetCursor(cursor);
    // The cursor loaded from a file before is the view's own: it goes once it is replaced.
    if (m_cursorFromFile && m_cursor != cursor)
        DestroyCursor(m_cursor);
    m_cursor = cursor;
    m_cursorFromFile = fromFile;
    m_shownCursor = wanted;
    m_cursorRefresh = false;
}

// The first call after a mouse move answers false and later ones true, until DispatchMouseMove
// clears the flag again.
bool QRVRunView::TestAndSetIdle() {
    const bool idle = m_pointerIdle;
    m_pointerIdle = true;
    return idle;
}

// True means that the message is finished with and result holds the answer; false leaves it to the
// caller, which can try the default handling.
bool QRVRunView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
    case WM_SIZE:
        OnSize(wParam, LOWORD(lParam), HIWORD(lParam));
        return true;
    case WM_SETFOCUS:
        return true;
    case WM_KILLFOCUS:
        OnKillFocus();
        return true;
    case WM_PAINT:
        OnPaint();
        return true;
    case WM_KEYDOWN:
        OnKey(QRVKeyboardObjectAction::kKeyDown, wParam, lParam);
        return true;
    case WM_KEYUP:
        OnKey(QRVKeyboardObjectAction::kKeyUp, wParam, lParam);
        return true;
    case WM_CHAR:
        OnKey(QRVKeyboardObjectAction::kCharacter, wParam, lParam);
        return true;
    case WM_TIMER:
        OnTimer(wParam);
        return true;
    case WM_HSCROLL:
        OnScroll(kHorizontal, wParam);
        return true;
    case WM_VSCROLL:
        OnScroll(kVertical, wParam);
        return true;
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        return true;
    case WM_LBUTTONDOWN:
        OnButton(2, lParam);
        return true;
    case WM_LBUTTONUP:
        OnButton(3, lParam);
        return true;
    case WM_LBUTTONDBLCLK:
        OnButton(4, lParam);
        return true;
    case WM_RBUTTONDOWN:
        OnButton(5, lParam);
        return true;
    case WM_RBUTTONUP:
        OnButton(6, lParam);
        return true;
    case WM_RBUTTONDBLCLK:
        OnButton(7, lParam);
        return true;
    case WM_MOUSEWHEEL:
        // The wheel delta is signed, so the upper word is cast before it is widened: 0xFF88
        // becomes -120 and not 65416.
        OnMouseWheel(static_cast<int16_t>(HIWORD(wParam)));
        return true;
    default:
        return false;
    }
}
