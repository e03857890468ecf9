// The view that shows one page instance in a window: lays it out, paints it from its screen buffer, hands
// pointer and key input to the page's objects, and changes pages with their transitions and history.
#pragma once

#include "foundation/QRVRect.h"
#include "fx/QRVFXManager.h"
#include "model/QRVPageView.h"
#include "player/QRVPageHistory.h"
#include "qrvfile/QRVActionReceiver.h"
#include "render/QRVDrawingSurface.h"
#include "render/QRVSurfaceOwner.h"
#include "resources/QRVExternalResourceIdentifier.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class QRVFX;
class QRVObject;
class QRVObjectAction;
class QRVPageInstance;
class QRVScreenBuffer;
class QRVSurfaceObject;

class QRVRunView : public QRVActionReceiver,
                   public QRVDrawingSurface,
                   public QRVPageView,
                   public QRVSurfaceOwner {
public:
    static constexpr int16_t kViewKind = 3;
    static constexpr uint32_t kCloseViewAction = 104;
    static constexpr UINT kAutoScrollTimer = 5;
    static constexpr int32_t kEdgeZone = 20;
    // Laying out shows or hides bars at most twice before the client size settles; one pass more lays out
    // the settled size.
    static constexpr int kMaxLayoutPasses = 4;

    // The object that owns a native child window of the view sees the window's messages first.
    class ChildWindowCallback {
    public:
        virtual ~ChildWindowCallback() = default;
        // Answers whether the message was handled.
        virtual bool OnChildWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    };

    static constexpr const char* kChildClassName = "QRV_VIEW_CHILD";

    // A native window inside the view's window that moves with the page, owned by the view.
    class ChildWindow {
    public:
        ChildWindow(ChildWindowCallback* callback, const QRVRect& rect)
            : m_callback(callback), m_rect(rect) {}
        ~ChildWindow();
        ChildWindow(const ChildWindow&) = delete;
        ChildWindow& operator=(const ChildWindow&) = delete;
        // A hidden plain child of the parent at the rectangle; false when the window cannot be made.
        bool Create(HINSTANCE instance, HWND parent);
        HWND GetWindow() const { return m_window; }
        ChildWindowCallback* GetCallback() const { return m_callback; }
        // After a layout: where the window lies on the page, at these scroll positions.
        void NotePagePosition(const POINT& scroll);
        // After a scroll: back over its page position at the new scroll positions.
        void FollowScroll(const POINT& scroll);

    private:
        HWND m_window = HWND();
        ChildWindowCallback* m_callback;
        QRVRect m_rect;
        POINT m_pagePosition{0, 0};
    };

    // Registers itself as the receiver with the view code (0,3,number).
    explicit QRVRunView(int32_t number);
    ~QRVRunView() override;

    // ---- Receiver ----
    // 104 closes the view's window.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void GetViewCode(QRVObjectCode& code) override { code = QRVObjectCode::None(); }
    QRVObjectCode GetViewCode() const override { return GetCode(); }
    // Flushes, makes a pending synthetic move, refreshes the cursor and enters a page whose transition
    // has ended.
    virtual int Update();

    // ---- Page changes ----
    void ShowPageInstance(QRVPageInstance& instance) override;
    void PlayEntryTransition() override;
    void PlayExitTransition() override;
    void EnterPage();
    bool IsTransitionDone();
    void RunTransition(QRVFX& effect, const QRVRect& rect, int32_t first, int32_t second);
    // An object's show or hide effect run on the view: made for the screen buffer over the view's surface,
    // kept only when it can run modally there; the caller owns it. Null otherwise.
    virtual QRVFX* RunObjectEffect(const QRVFXManager::FXParams& reference);
    // Idle work: once per shown page.
    void PreloadNextPage();
    bool HasPageInstance() const { return m_pageInstance != nullptr; }
    QRVPageInstance* GetPageInstance() const override { return m_pageInstance; }
    QRVObjectCode GetCurrentPageCode() const;
    bool HistoryBack(QRVObjectCode& pageCode) { return m_history.Back(pageCode); }
    bool HistoryForward(QRVObjectCode& pageCode) { return m_history.Forward(pageCode); }
    void PushHistory(const QRVObjectCode& pageCode) { m_history.Push(pageCode); }
    const QRVPageHistory& GetHistory() const { return m_history; }

    // ---- Drawing surface ----
    void InvalidateAll() override;
    void Flush() override;
    QRVGraphicsContext* GetContext() override { return GetWindowContext(); }
    int32_t GetDepth() override { return GetViewDepth(); }
    void LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header, QRVRect& rect) override;
    void UnlockBits(bool) override {}
    // Scrolls the window's pixels inside the page rectangle and answers the strip uncovered.
    QRVRect ScrollRect(const QRVRect& rect, int32_t dx, int32_t dy) override;
    void PaintRect(const QRVRect& rect) override;

    // ---- Surface owner ----
    QRVRecursiveObjectContainer* GetShownContainer() override;
    QRVDrawingSurface* GetViewSurface() override { return this; }
    QRVGraphicsContext* GetWindowContext() override;
    int32_t GetViewDepth() override;
    bool UsesDibSurfaces() override { return false; }
    bool UsesMaskSurfaces() override { return false; }

    // ---- Geometry ----
    int LayoutPage(int32_t clientWidth, int32_t clientHeight, bool invalidate, bool force);
    QRVRect PageToWindowRect(const QRVRect& rect) const { return rect.GetTranslated(m_offsetX, m_offsetY); }
    POINT PageToWindowPoint(const POINT& point) const {
        return POINT{point.x + m_offsetX, point.y + m_offsetY};
    }
    QRVRect WindowToPageRect(const QRVRect& rect) const { return rect.GetTranslated(-m_offsetX, -m_offsetY); }
    POINT WindowToPagePoint(const POINT& point) const {
        return POINT{point.x - m_offsetX, point.y - m_offsetY};
    }
    const QRVRect& GetPageArea() const { return m_pageArea; }
    POINT GetOffset() const { return POINT{m_offsetX, m_offsetY}; }
    HWND GetWindow() const { return m_window; }
    QRVScreenBuffer* GetScreenBuffer() const { return m_screenBuffer.get(); }
    uint32_t GetPageColour() const { return m_pageColour; }

    // ---- Input ----
    // Answers whether an object took the action.
    int DispatchMouseAction(uint32_t code);
    void DispatchMouseMove(const POINT& pagePoint);
    int DispatchKeyAction(uint32_t code, WPARAM wParam, LPARAM lParam);
    void SetFocusObject(QRVObject* object);
    void ReleaseFocusObject(QRVObject* object);
    void SetCaptureObject(QRVObject* object);
    void ReleaseCaptureObject(QRVObject* object);
    QRVObject* GetFocusObject() const { return m_focusObject; }
    QRVObject* GetCaptureObject() const { return m_captureObject; }
    void SetCursorResource(const QRVExternalResourceIdentifier* identifier);
    void UpdateCursor();
    void RequestCursorRefresh() { m_cursorRefresh = true; }
    // The pointer-idle flag as it was; it is set again.
    bool TestAndSetIdle();
    void RequestMouseRecheck() { m_mouseMovePending = true; }

    // ---- Child windows ----
    // A hidden window over the view-window rectangle for the callback's object, which sees its messages
    // first; none when it cannot be made (the error hook is told).
    HWND CreateChildWindow(const QRVRect& rect, ChildWindowCallback* callback);
    // Removes and deletes the child window with that handle.
    void DestroyChildWindow(HWND window);
    size_t GetChildWindowCount() const { return m_childWindows.size(); }

    // The window's message handling; answers whether the message was handled, with its result.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    // Every object's drawing flags derived and its surfaces built, before the page is first drawn.
    void PrepareObjectSurfaces();
    // The Escape key; answers whether it was consumed.
    virtual bool HandleEscapeKey(WPARAM key);
    void DeleteWindowContext();

    void OnSize(WPARAM type, int32_t width, int32_t height);
    void OnPaint();
    void OnScroll(int bar, WPARAM wParam);
    void OnMouseWheel(int32_t delta);
    void OnButton(uint32_t code, LPARAM lParam);
    void OnMouseMove(LPARAM lParam);
    void OnKey(uint32_t code, WPARAM wParam, LPARAM lParam);
    void OnKillFocus();
    void OnTimer(WPARAM timer);

    // A scroll bar's numbers as the window system keeps them; all 0 without a bar.
    struct ScrollBar {
        int32_t maximum = 0;
        int32_t page = 0;
        int32_t position = 0;
    };
    enum Bar { kHorizontal = 0, kVertical = 1 };

    void SetScrollBar(Bar bar, int32_t maximum, int32_t page, int32_t position);
    ScrollBar GetScrollBar(Bar bar) const;
    // Moves the page to the new scroll position of one bar.
    void ScrollTo(Bar bar, int32_t position);
    // One pass of the layout for a client size.
    void LayoutOnce(int32_t cx, int32_t cy, bool invalidate, bool force);
    // The client size once the scroll bars are as a page of w x h needs them.
    void SettleClientForBars(int32_t w, int32_t h, int32_t& cx, int32_t& cy) const;
    // The page area's size for a client size: within the chapter's size, never below the design, and
    // beyond the design only where the page stretches or its content needs the height.
    void ComputePageSize(int32_t cx, int32_t cy, int32_t& w, int32_t& h) const;
    // The margins around a page of w x h, erased.
    void InvalidateMargins(int32_t w, int32_t h);
    void MoveVisiblePart();
    // The scroll bars' positions: how far the page's top-left lies outside the window.
    POINT GetScrollPositions() const { return POINT{std::max(0, -m_offsetX), std::max(0, -m_offsetY)}; }
    void NoteChildPositions();
    void MoveChildWindows();
    void UpdateAutoScroll(const POINT& windowPoint, const POINT& previous);
    void StartAutoScroll(int32_t stepX, int32_t stepY);
    void StopAutoScroll();
    void AutoScrollStep();
    void FillMargins(QRVGraphicsContext& context);
    void FillClient(uint32_t colour);
    void SendToObject(QRVObject& object, QRVObjectAction& action);
    void ReleaseHolder(QRVObject*& holder, QRVObject* object, uint32_t code);
    QRVObjectAction* MakePointerAction(const QRVObject& target, uint32_t code, uint32_t modifiers) const;
    uint32_t ModifierBits(bool altOnly) const;
    void StorePointer(LPARAM lParam);
    void PostQuitOrExit();

    HWND m_window = HWND();
    HDC m_flushDC = HDC();
    HDC m_contextDC = HDC();
    std::unique_ptr<QRVGraphicsContext> m_windowContext;
    QRVPageInstance* m_pageInstance = nullptr;
    QRVRect m_pageArea{-1, 0, 0, 0};
    QRVRect m_clientRect{0, 0, 0, 0};
    QRVRect m_pageDesignRect{0, 0, 0, 0};
    QRVRect m_chapterSize{0, 0, 0, 0};
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    bool m_keepProportions = false;
    POINT m_pointer{-1, -1};
    std::unique_ptr<QRVScreenBuffer> m_screenBuffer;
    QRVPageHistory m_history;
    uint32_t m_pageColour = 0xFFFFFF;
    int m_layoutGuard = 0;
    int m_updateGuard = 0;
    QRVExternalResourceIdentifier m_wantedCursor;
    QRVExternalResourceIdentifier m_shownCursor;
    bool m_cursorRefresh = false;
    HCURSOR m_cursor = HCURSOR();
    bool m_cursorFromFile = false;
    QRVObject* m_captureObject = nullptr;
    QRVObject* m_focusObject = nullptr;
    bool m_pageEntered = false;
    bool m_pointerIdle = true;
    bool m_windowCleared = false;
    bool m_mouseMovePending = false;
    bool m_leftDown = false;
    bool m_rightDown = false;
    bool m_keyDown = false;
    WPARAM m_downKey = 0;
    LPARAM m_downKeyData = 0;
    bool m_preloadDone = false;
    bool m_entryPending = false;
    bool m_autoScroll = false;
    int32_t m_autoScrollX = 0;
    int32_t m_autoScrollY = 0;
    bool m_noScrollBars = false;
    // What the object last sent an action answered.
    bool m_lastTaken = false;
    // A WM_SIZE that came while the layout ran, laid out by its next pass.
    bool m_sizePending = false;
    POINT m_pendingSize{0, 0};
    std::vector<std::unique_ptr<ChildWindow>> m_childWindows;
};
