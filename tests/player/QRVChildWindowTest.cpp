// The views' child windows: made hidden over the page for an object that sees their messages first,
// passing the pointer on to the view, and keeping their place on the page while it scrolls; the printer
// view makes them as the player views do.
#include "PageTestSupport.h"

#include "events/QRVActionKinds.h"
#include "platform/WinUser.h"
#include "player/QRVPlayerView.h"
#include "player/QRVPrinterView.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pagetest {
namespace {

// Notes each message offered to it and claims only the one equal to m_handled; for the others it
// answers false, which leaves them to the child window's own handling.
class RecordingCallback : public QRVRunView::ChildWindowCallback {
public:
    bool OnChildWindowMessage(UINT message, WPARAM, LPARAM) override {
        m_messages.push_back(message);
        return message == m_handled;
    }
    std::vector<UINT> m_messages;
    // A private message by default, so pointer messages count as unhandled until a test sets
    // another value. Only one message can be claimed at a time.
    UINT m_handled = WM_USER + 1;
};

// What the view's window was sent, seen ahead of the view.
struct ViewSpy {
    // The procedure the spy replaced. It has to be set when Proc is installed, since Proc hands
    // every message on to it.
    static inline WNDPROC original = nullptr;
    static inline std::vector<std::pair<UINT, POINT>> seen;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Only the mouse range is noted, so painting or sizing messages don't disturb the counts.
        // The coordinates are read as signed values, as a point left of or above the window is
        // negative.
        if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
            seen.push_back({message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}});
        return CallWindowProcA(original, hwnd, message, wParam, lParam);
    }
};

class ChildWindowTest : public PageTest {
protected:
    // Page 1 has to be added before Play, which writes the file and loads it. The answered view
    // belongs to the running application.
    QRVPlayerView& ShowPage(int32_t width, int32_t height) {
        qrvbuild::PageFields fields;
        fields.right = width;
        fields.bottom = height;
        AddPage(1, fields);
        PageApp& app = Play();
        QRVPlayerGotoPageAction action;
        action.m_gotoPageCode = QRVObjectCode(0, 4, 1);
        EXPECT_EQ(app.GotoPage(action), 1);
        return *app.GetViews().front();
    }
    // GetWindowRect answers screen coordinates, so the corner is converted to the parent's client
    // area. The result is where the child sits in the window, not on the page, and changes when
    // the view scrolls.
    static POINT PositionIn(HWND child) {
        RECT bounds;
        GetWindowRect(child, &bounds);
        POINT position{bounds.left, bounds.top};
        ScreenToClient(GetParent(child), &position);
        return position;
    }
    static SIZE SizeOf(HWND child) {
        RECT bounds;
        GetWindowRect(child, &bounds);
        return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
    }
    RecordingCallback m_callback;
};

TEST_F(ChildWindowTest, AChildIsMadeHiddenAtItsRectangleAndKeptUntilDestroyed) {
    QRVPlayerView& view = ShowPage(200, 100);
    // The rectangle holds edges, not a size: 10 to 60 across and 20 to 50 down make a child of 50
    // by 30 at (10, 20).
    const HWND child = view.CreateChildWindow(QRVRect(10, 20, 60, 50), &m_callback);
    ASSERT_TRUE(IsWindow(child));
    EXPECT_EQ(GetParent(child), view.GetWindow());
    EXPECT_FALSE(IsWindowVisible(child)) << "the owning object shows it";
    char name[32] = {};
    GetClassNameA(child, name, sizeof(name));
    EXPECT_STREQ(name, QRVPlayerView::kChildClassName);
    EXPECT_EQ(PositionIn(child).x, 10);
    EXPECT_EQ(PositionIn(child).y, 20);
    EXPECT_EQ(SizeOf(child).cx, 50);
    EXPECT_EQ(SizeOf(child).cy, 30);

    // A second child shows that destroying one leaves the other alone: the count goes from 2 to 1
    // and only the first handle stops being a window.
    const HWND second = view.CreateChildWindow(QRVRect(0, 0, 5, 5), &m_callback);
    ASSERT_TRUE(IsWindow(second)) << "the class is registered once and used again";
    EXPECT_EQ(view.GetChildWindowCount(), 2u);
    view.DestroyChildWindow(child);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(IsWindow(second));
    EXPECT_EQ(view.GetChildWindowCount(), 1u);
}

TEST_F(ChildWindowTest, EveryMessageIsOfferedToTheCallbackFirst) {
    QRVPlayerView& view = ShowPage(200, 100);
    const HWND child = view.CreateChildWindow(QRVRect(10, 20, 60, 50), &m_callback);
    ASSERT_TRUE(IsWindow(child));
    // Messages may already have arrived while the window was being made, but the two creation
    // messages must not be among them.
    for (UINT message : m_callback.m_messages)
        EXPECT_TRUE(message != WM_CREATE && message != WM_NCCREATE);
    m_callback.m_messages.clear();
    EXPECT_EQ(SendMessageA(child, WM_USER + 1, 0, 0), 0);
    SendMessageA(child, WM_USER + 2, 0, 0);
    // Both are listed, the claimed and the unclaimed one, so the callback is asked whatever it
    // answers. The exact comparison also shows that neither send brought the callback a further
    // message.
    EXPECT_EQ(m_callback.m_messages, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(ChildWindowTest, UnhandledPointerMessagesReachTheViewInItsCoordinates) {
    QRVPlayerView& view = ShowPage(200, 100);
    const HWND child = view.CreateChildWindow(QRVRect(10, 20, 60, 50), &m_callback);
    ViewSpy::seen.clear();
    // The spy takes the place of the view's window procedure, so it sees what the child passes on
    // before the view acts on it.
    ViewSpy::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(view.GetWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ViewSpy::Proc)));
    const UINT passed[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
    for (UINT message : passed) {
        ViewSpy::seen.clear();
        // The point (3, 4) is in the child's coordinates. With the child at (10, 20) in an
        // unscrolled view, the view must receive (13, 24).
        SendMessageA(child, message, 0, MAKELPARAM(3, 4));
        // Stops the test here when nothing arrived, since the next lines read the first entry.
        ASSERT_EQ(ViewSpy::seen.size(), 1u) << message;
        EXPECT_EQ(ViewSpy::seen[0].first, message);
        EXPECT_EQ(ViewSpy::seen[0].second.x, 13) << message;
        EXPECT_EQ(ViewSpy::seen[0].second.y, 24) << message;
    }
    ViewSpy::seen.clear();
    // The callback now claims the left button, so that click must not go on to the view. The
    // middle button is still unclaimed, but is not among the messages passed on.
    m_callback.m_handled = WM_LBUTTONDOWN;
    SendMessageA(child, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4));
    SendMessageA(child, WM_MBUTTONDOWN, 0, MAKELPARAM(3, 4));
    EXPECT_TRUE(ViewSpy::seen.empty()) << "a handled click and other buttons stay with the child";
    // The view gets its own procedure back, so messages sent to it after the test body no longer
    // run through the spy.
    SetWindowLongPtrA(view.GetWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ViewSpy::original));
}

TEST_F(ChildWindowTest, AChildKeepsItsPlaceOnThePageWhileTheViewScrolls) {
    // The page has to be larger than the window in both directions, or there would be nothing to
    // scroll; the check that the position is above 0 confirms it for the vertical.
    QRVPlayerView& view = ShowPage(1000, 800);
    const HWND window = view.GetWindow();
    const HWND child = view.CreateChildWindow(QRVRect(10, 20, 60, 50), &m_callback);
    RECT client;
    GetClientRect(window, &client);
    // A new window size lays the page out again, where the child notes its page position.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - 10, client.bottom - 10));
    SendMessageA(window, WM_VSCROLL, SB_PAGEDOWN, 0);
    // How far a page step goes depends on the window's size, so the distance is read back rather
    // than assumed.
    const int32_t scrolled = GetScrollPos(window, SB_VERT);
    ASSERT_GT(scrolled, 0);
    // SB_LINEDOWN has the same value as SB_LINERIGHT, so this is one step to the right, which
    // moves the child from 10 to 9.
    SendMessageA(window, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(PositionIn(child).x, 10 - 1);
    // The child moves up by the scrolled distance and may leave the client area: scrolled by 100,
    // it would sit at -80. Its size must not change.
    EXPECT_EQ(PositionIn(child).y, 20 - scrolled);
    EXPECT_EQ(SizeOf(child).cx, 50);
    EXPECT_EQ(SizeOf(child).cy, 30);
    // Back at the top the child returns to exactly 20, so its place follows from its page position
    // and no error builds up over the scrolling.
    SendMessageA(window, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(PositionIn(child).y, 20);
}

TEST_F(ChildWindowTest, ThePrinterViewMakesItsChildrenAsThePlayerViewsDoAndTakesThemAlong) {
    ShowPage(200, 100);
    auto view = std::make_unique<QRVPrinterView>();
    // The view's window has to exist before a child is made, as it becomes the child's parent.
    ASSERT_TRUE(view->CreateViewWindow(HINSTANCE(), QRVRect(0, 0, 200, 100)));
    const HWND child = view->CreateChildWindow(QRVRect(10, 20, 60, 50), &m_callback);
    ASSERT_TRUE(IsWindow(child));
    EXPECT_EQ(GetParent(child), view->GetWindow());
    EXPECT_FALSE(IsWindowVisible(child));
    char name[32] = {};
    GetClassNameA(child, name, sizeof(name));
    EXPECT_STREQ(name, QRVPlayerView::kChildClassName);
    EXPECT_EQ(PositionIn(child).x, 10);
    EXPECT_EQ(SizeOf(child).cy, 30);
    m_callback.m_messages.clear();
    EXPECT_EQ(SendMessageA(child, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(m_callback.m_messages, std::vector<UINT>{WM_USER + 1});

    const HWND second = view->CreateChildWindow(QRVRect(0, 0, 5, 5), &m_callback);
    // Only the first child is destroyed by hand; the second is left so that there is one for the
    // view to take along.
    view->DestroyChildWindow(child);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(view->GetChildWindowCount(), 1u);
    // Destroys the view with a child still open. Afterwards only the handle may be used, to ask
    // whether the window is gone.
    view.reset();
    EXPECT_FALSE(IsWindow(second)) << "a child left when the view goes goes with it";
}

} // namespace
} // namespace pagetest
