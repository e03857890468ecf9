// The view on the window system: scroll bars shown for a page larger than the window that reach its far
// edges, and the caret kept whole while the view paints.
#include "PageTestSupport.h"
#include "RedSquareObject.h"

#include "events/QRVActionKinds.h"
#include "platform/WinUser.h"
#include "player/QRVPlayerView.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVSurfaceObject.h"
#include "resources/QRVClassRegistry.h"

#include <gtest/gtest.h>

namespace pagetest {
namespace {

// Makes records of class (1, 92) come out as red squares in this test program.
const QRVClassRegistration redSquareRegistration(1, RedSquareObject::kKind, QRVCreateObject<RedSquareObject>);

class WindowViewApp : public PageApp {
public:
    // Needs the goto to succeed, since it returns the first view, which exists only after that.
    QRVPlayerView& Show(int32_t number) {
        QRVPlayerGotoPageAction action;
        action.m_gotoPageCode = QRVObjectCode(0, 4, number);
        EXPECT_EQ(GotoPage(action), 1);
        return *GetViews().front();
    }
};

class ViewWindowTest : public PageTest {
protected:
    // Builds, writes, loads and shows page 1 in one go, so each test calls it once. The view
    // belongs to m_views and its reference ends with it.
    QRVPlayerView& ShowPage(int32_t width, int32_t height, bool withSquare) {
        qrvbuild::PageFields fields;
        fields.right = width;
        fields.bottom = height;
        fields.colour = RGB(0, 0, 255);
        qrvbuild::FolderBuilder& page = AddPage(1, fields);
        if (withSquare)
            page.Record(1, RedSquareObject::kKind, 5, qrvbuild::FieldWriter());
        m_path = (m_directory / "window.qrv").string();
        EXPECT_TRUE(m_builder.WriteFile(m_path));
        m_views = std::make_unique<WindowViewApp>();
        EXPECT_TRUE(m_views->Load(m_path));
        return m_views->Show(1);
    }
    // The system keeps the style bits in step with the bars shown, so the style tells which ones
    // the window has.
    static DWORD Bars(HWND hwnd) {
        return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL);
    }
    std::unique_ptr<WindowViewApp> m_views;
};

// Each bar takes room from the client area, so the scroll range must be worked out from what is
// left after both are shown.
TEST_F(ViewWindowTest, APageLargerThanTheWindowScrollsToItsFarEdgesPastTheBars) {
    QRVPlayerView& view = ShowPage(1000, 800, false);
    const HWND window = view.GetWindow();
    ASSERT_EQ(Bars(window), static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL));
    RECT client;
    GetClientRect(window, &client);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
    EXPECT_EQ(info.nMax, 800);
    EXPECT_EQ(info.nPage, static_cast<UINT>(client.bottom + 1))
        << "laid out for the client area the bars left";
    // Goes on until both ends are reached. Steps beyond the end must leave the offset where it is.
    for (int step = 0; step < 10; ++step) {
        SendMessageA(window, WM_VSCROLL, SB_PAGEDOWN, 0);
        SendMessageA(window, WM_HSCROLL, SB_PAGEDOWN, 0);
    }
    // With a client height of 500, for example, the offset ends at 500 - 800 + 1 = -299 and the
    // bar's position at 299, the offset without its sign.
    EXPECT_EQ(view.GetOffset().y, client.bottom - 800 + 1);
    EXPECT_EQ(view.GetOffset().x, client.right - 1000 + 1);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 800 - client.bottom - 1);
}

TEST_F(ViewWindowTest, APageThatFitsHasNoBars) {
    QRVPlayerView& view = ShowPage(200, 100, false);
    EXPECT_EQ(Bars(view.GetWindow()), 0u);
    // A wheel notch down would move a larger page up by 20. Here the centring offset has to stay
    // positive.
    SendMessageA(view.GetWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_GT(view.GetOffset().y, 0) << "still centred: nothing to scroll";
}

// The caret inverts the pixels it covers, so red (255, 0, 0) shows as (0, 255, 255). Painting over
// a caret that is on would make the next blink invert fresh pixels and leave a false mark, so the
// view has to take it off while painting.
TEST_F(ViewWindowTest, AFlushPaintsUnderTheCaretInsteadOfOverIt) {
    QRVPlayerView& view = ShowPage(200, 100, true);
    const HWND window = view.GetWindow();
    const POINT offset = view.GetOffset();
    ASSERT_EQ(m_harness.Pixel(window, offset.x + 10, offset.y + 10), RGB(255, 0, 0));
    // Removes any pending paint, so that nothing but the steps below changes the pixel.
    ValidateRect(window, nullptr);
    ASSERT_TRUE(CreateCaret(window, HBITMAP(), 2, 2));
    SetCaretPos(offset.x + 10, offset.y + 10);
    // A new caret is hidden until it is shown.
    ShowCaret(window);
    ASSERT_EQ(m_harness.Pixel(window, offset.x + 10, offset.y + 10), RGB(0, 255, 255));

    view.InvalidateAll();
    view.Update();
    EXPECT_EQ(m_harness.Pixel(window, offset.x + 10, offset.y + 10), RGB(0, 255, 255))
        << "the caret is still on over the new pixels";
    // With nothing left to paint, the pixel can change below only because the caret blinks.
    ValidateRect(window, nullptr);
    // One blink interval turns the caret off. The peek gives the window system its chance to
    // handle the blink without taking a message from the queue.
    m_harness.Advance(GetCaretBlinkTime());
    MSG msg;
    PeekMessageA(&msg, HWND(), 0, 0, PM_NOREMOVE);
    EXPECT_EQ(m_harness.Pixel(window, offset.x + 10, offset.y + 10), RGB(255, 0, 0))
        << "blinking off gives back the page";
    // The caret is shared by the windows of a thread, so it must not be left over for the next
    // test.
    DestroyCaret();
}

} // namespace
} // namespace pagetest
