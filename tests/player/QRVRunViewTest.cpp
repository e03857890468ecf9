// Views: the page history, goto with back and forward, the page in its window, chapter windows, the close
// box and input reaching the page's objects.
#include "PageTestSupport.h"
#include "RedSquareObject.h"

#include "events/QRVActionKinds.h"
#include "platform/WinUser.h"
#include "player/QRVPageHistory.h"
#include "player/QRVPlayerView.h"
#include "render/QRVFX.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVScreenBuffer.h"
#include "render/QRVSurfaceObject.h"
#include "resources/QRVClassRegistry.h"

#include <gtest/gtest.h>

namespace pagetest {
namespace {

using Lines = std::vector<std::string>;

// The red square that notes the pointer and key actions it gets.
class PaintedProbe : public RedSquareObject {
public:
    using RedSquareObject::RedSquareObject;
    QRVObject* Clone() const override { return new PaintedProbe(*this); }
    // Each handled action becomes one journal line. The cast tells pointer actions from the rest,
    // so a click logs as "action 2 at 10,20" and a key, which has no position, as "action 9".
    bool HandleAction(QRVObjectAction& action, QRVActionContext&) override {
        const uint32_t code = action.GetActionCode();
        // These two codes stay out of the journal and count as not handled, so the exact journal
        // comparisons in the tests need not list them.
        if (code == 8 || code == 22)
            return false;
        std::string line = "action " + std::to_string(code);
        if (auto* pointer = dynamic_cast<QRVGraphicalObjectAction*>(&action))
            line += " at " + std::to_string(pointer->m_x) + "," + std::to_string(pointer->m_y);
        Log().push_back(line);
        return true;
    }
};

// Built during static initialization, before any test runs, so that a page record of kind 92 read
// from a publication comes out as a PaintedProbe.
const QRVClassRegistration paintedRegistration(1, PaintedProbe::kKind, QRVCreateObject<PaintedProbe>);

// Twenty-five pushes leave pages 6 to 25 with page 25 current. Nineteen steps back therefore
// succeed and a twentieth has no entry left.
TEST(PageHistoryTest, KeepsTheLastTwentyPages) {
    QRVPageHistory history;
    for (int32_t number = 1; number <= 25; ++number)
        history.Push(QRVObjectCode(0, 4, number));
    QRVObjectCode code;
    for (int step = 1; step <= 19; ++step) {
        ASSERT_TRUE(history.Back(code)) << step;
        // Step 1 gives page 24 and step 19 gives page 6, the oldest page kept.
        EXPECT_EQ(code, QRVObjectCode(0, 4, 25 - step));
    }
    // The failed step must not move the position: it stays on page 6, so the forward step after it
    // gives page 7.
    EXPECT_FALSE(history.Back(code));
    EXPECT_TRUE(history.Forward(code));
    EXPECT_EQ(code, QRVObjectCode(0, 4, 7));
}

// Two steps back from page 3 stand on entry 0. The push then writes page 4 into entry 1 and makes
// it the last one, so pages 2 and 3 can no longer be reached.
TEST(PageHistoryTest, PushAfterBackForgetsTheForwardEntries) {
    QRVPageHistory history;
    QRVObjectCode code;
    // An empty history refuses a step back.
    EXPECT_FALSE(history.Back(code));
    for (int32_t number : {1, 2, 3})
        history.Push(QRVObjectCode(0, 4, number));
    history.Back(code);
    history.Back(code);
    history.Push(QRVObjectCode(0, 4, 4));
    // The last entry is given by index, not as a count: two entries give 1.
    EXPECT_EQ(history.GetLast(), 1);
    EXPECT_EQ(history.GetEntry(0), QRVObjectCode(0, 4, 1));
    EXPECT_EQ(history.GetEntry(1), QRVObjectCode(0, 4, 4));
    EXPECT_FALSE(history.Forward(code));
}

// Wraps page numbers into goto actions and counts exit requests, so a test can see that one was
// made while its views stay open.
class ViewApp : public PageApp {
public:
    // Passes on the result of GotoPage: 1 for a goto that was taken, even if it still has to wait,
    // and 0 for one with nowhere to go.
    int Goto(const QRVObjectCode& code) {
        QRVPlayerGotoPageAction action;
        action.m_gotoPageCode = code;
        return GotoPage(action);
    }
    // Ordinary pages have codes of the form (0, 4, number). The relative gotos such as (0, 0, 10)
    // need the other overload.
    int Goto(int32_t number) { return Goto(QRVObjectCode(0, 4, number)); }
    // Gives null past the end, but Current() uses view 0 unchecked, so a goto must have opened the
    // main view first.
    QRVPlayerView* View(size_t index) {
        return index < GetViews().size() ? GetViews()[index].get() : nullptr;
    }
    QRVObjectCode Current() { return View(0)->GetCurrentPageCode(); }
    int RequestExit(QRVObjectAction&) override {
        ++m_exits;
        return 1;
    }
    int m_exits = 0;
};

class RunViewTest : public PageTest {
protected:
    // Writes the publication and loads it, so every page has to be added before this call. The
    // reference stays good until m_views is replaced or the fixture ends. The checks are EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    ViewApp& PlayViews() {
        m_path = (m_directory / "views.qrv").string();
        EXPECT_TRUE(m_builder.WriteFile(m_path));
        m_views = std::make_unique<ViewApp>();
        EXPECT_TRUE(m_views->Load(m_path));
        return *m_views;
    }
    // Client pixels of the view's window.
    COLORREF Pixel(QRVPlayerView& view, int x, int y) { return m_harness.Pixel(view.GetWindow(), x, y); }

    std::unique_ptr<ViewApp> m_views;
};

// After pages 1, 2 and 3 the history has entries 0 to 2 with the position on 2. Moving through it
// changes the position only, which the check of the last index at the end of the moves confirms.
TEST_F(RunViewTest, GotoBackAndForwardMoveThroughTheHistoryWithoutPushing) {
    for (int32_t number : {1, 2, 3})
        AddPage(number);
    ViewApp& app = PlayViews();
    for (int32_t number : {1, 2, 3})
        ASSERT_EQ(app.Goto(number), 1);
    ASSERT_EQ(app.GetViews().size(), 1u);
    // Code (0, 0, 10) names no page but asks for one step back, here from page 3 to page 2.
    EXPECT_EQ(app.Goto(QRVObjectCode(0, 0, 10)), 1);
    EXPECT_EQ(app.Current(), QRVObjectCode(0, 4, 2));
    EXPECT_EQ(app.Goto(QRVObjectCode(0, 0, 10)), 1);
    EXPECT_EQ(app.Current(), QRVObjectCode(0, 4, 1));
    EXPECT_EQ(app.Goto(QRVObjectCode(0, 0, 10)), 0) << "nothing before the first page";
    EXPECT_EQ(app.Current(), QRVObjectCode(0, 4, 1));
    // Code (0, 0, 11) is the step forward, from page 1 to page 2.
    EXPECT_EQ(app.Goto(QRVObjectCode(0, 0, 11)), 1);
    EXPECT_EQ(app.Current(), QRVObjectCode(0, 4, 2));
    // The position is now 1, yet the entry for page 3 is still there behind it.
    EXPECT_EQ(app.View(0)->GetHistory().GetLast(), 2) << "back and forward pushed nothing";
    // Code (0, 0, 8) leads from page 2 to page 3, and (0, 0, 9) below leads back to page 2.
    EXPECT_EQ(app.Goto(QRVObjectCode(0, 0, 8)), 1);
    EXPECT_EQ(app.Current(), QRVObjectCode(0, 4, 3));
    EXPECT_EQ(app.Goto(QRVObjectCode(0, 0, 9)), 1);
    EXPECT_EQ(app.Current(), QRVObjectCode(0, 4, 2));
}

// Tells three areas apart by colour: the margin in the page's blue, the probe's red square in the
// top-left 100 x 100 pixels of the page, and the rest of the page in white.
TEST_F(RunViewTest, PageIsCentredInTheWindowWithPageColouredMargins) {
    qrvbuild::PageFields fields;
    fields.right = 200;
    fields.bottom = 100;
    fields.colour = RGB(0, 0, 255);
    qrvbuild::FolderBuilder& page = AddPage(1, fields);
    page.Record(1, PaintedProbe::kKind, 5, qrvbuild::FieldWriter());
    ViewApp& app = PlayViews();
    ASSERT_EQ(app.Goto(1), 1);
    QRVPlayerView& view = *app.View(0);
    ASSERT_TRUE(view.IsShown());
    RECT client;
    GetClientRect(view.GetWindow(), &client);
    // Half of what the page leaves free, with the fraction dropped. The client size is read from
    // the window, so the test does not depend on a particular window size.
    EXPECT_EQ(view.GetOffset().x, (client.right - 200) / 2);
    EXPECT_EQ(view.GetOffset().y, (client.bottom - 100) / 2);
    const POINT offset = view.GetOffset();
    EXPECT_EQ(Pixel(view, 2, 2), RGB(0, 0, 255)) << "margin";
    EXPECT_EQ(Pixel(view, offset.x + 50, offset.y + 50), RGB(255, 0, 0)) << "the object";
    // Page position 150,50 lies inside the 200 x 100 page but right of the square, which ends at
    // 100.
    EXPECT_EQ(Pixel(view, offset.x + 150, offset.y + 50), RGB(255, 255, 255)) << "no object: white";
}

// Covers who receives input: the object under the pointer, the capture object wherever the pointer
// is, and the releases the view makes up when it loses the focus.
TEST_F(RunViewTest, ClicksAndKeysReachTheObjectUnderThePointerOrTheCapture) {
    AddPage(1).Record(1, PaintedProbe::kKind, 5, qrvbuild::FieldWriter());
    ViewApp& app = PlayViews();
    ASSERT_EQ(app.Goto(1), 1);
    QRVPlayerView& view = *app.View(0);
    const POINT offset = view.GetOffset();
    // Drops whatever entering the page logged, so that the comparison sees only the messages sent
    // below.
    Log().clear();
    // Mouse messages carry client positions. The view takes its offset away, so the probe gets the
    // page position 10,20.
    SendMessageA(view.GetWindow(), WM_LBUTTONDOWN, 0, MAKELPARAM(offset.x + 10, offset.y + 20));
    // Page position 300,300 is outside the square and nothing holds the capture, so no action 3
    // for this release appears in the journal.
    SendMessageA(view.GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(offset.x + 300, offset.y + 300));
    SendMessageA(view.GetWindow(), WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(Log(), (Lines{"action 2 at 10,20", "action 9"})) << "the up outside the object reaches none";

    Log().clear();
    auto* probe = dynamic_cast<QRVObject*>(view.GetPageInstance()->GetChildAt(0));
    ASSERT_NE(probe, nullptr);
    // With the capture set, the right press at 300,300 reaches the probe although it is outside
    // the square.
    view.SetCaptureObject(probe);
    SendMessageA(view.GetWindow(), WM_RBUTTONDOWN, 0, MAKELPARAM(offset.x + 300, offset.y + 300));
    // Giving the capture back sends action 17 with the last pointer position, hence the second
    // line at 300,300.
    view.ReleaseCaptureObject(probe);
    EXPECT_EQ(Log(), (Lines{"action 5 at 300,300", "action 17 at 300,300"}));

    // Losing the focus ends every press still held: the left button, the right button and the key from above.
    Log().clear();
    SendMessageA(view.GetWindow(), WM_LBUTTONDOWN, 0, MAKELPARAM(offset.x + 10, offset.y + 10));
    // Actions 3, 6 and 10 are the releases for 2, 5 and 9. The pointer ones use the last position,
    // 10,10, even for the right button that went down at 300,300. The right button and the key
    // were pressed earlier in this test and never released, so the order of these steps matters.
    SendMessageA(view.GetWindow(), WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(Log(), (Lines{"action 2 at 10,10", "action 3 at 10,10", "action 6 at 10,10", "action 10"}));
}

// The view must tell the objects while their page is still there, and must then forget them, since
// its pointers would otherwise refer to objects of a page it has left.
TEST_F(RunViewTest, LeavingAPageTellsItsFocusAndCaptureObjectsTheyLostThem) {
    AddPage(1).Record(1, PaintedProbe::kKind, 5, qrvbuild::FieldWriter());
    AddPage(2);
    ViewApp& app = PlayViews();
    ASSERT_EQ(app.Goto(1), 1);
    QRVPlayerView& view = *app.View(0);
    auto* probe = dynamic_cast<QRVObject*>(view.GetPageInstance()->GetChildAt(0));
    ASSERT_NE(probe, nullptr);
    view.SetFocusObject(probe);
    view.SetCaptureObject(probe);
    // Sets the pointer position 7,8 that both loss actions report. The move itself may be logged,
    // so the journal is cleared after it.
    SendMessageA(view.GetWindow(), WM_MOUSEMOVE, 0,
                 MAKELPARAM(view.GetOffset().x + 7, view.GetOffset().y + 8));
    Log().clear();
    ASSERT_EQ(app.Goto(2), 1);
    // Action 16 tells of the lost focus and comes first, action 17 of the lost capture.
    EXPECT_EQ(Log(), (Lines{"action 16 at 7,8", "action 17 at 7,8"}));
    EXPECT_EQ(view.GetFocusObject(), nullptr);
    EXPECT_EQ(view.GetCaptureObject(), nullptr);
}

// The client size, not the page's, tells whether a size is new: a window resized to exactly the page's
// size drops its margins, and one resized again centres the page in the new size.
TEST_F(RunViewTest, AResizeLaysThePageOutForTheNewClientSize) {
    qrvbuild::PageFields fields;
    fields.right = 640;
    fields.bottom = 480;
    AddPage(1, fields);
    ViewApp& app = PlayViews();
    ASSERT_EQ(app.Goto(1), 1);
    QRVPlayerView& view = *app.View(0);
    // Each row is a resize from the row before, so the order counts. The offsets are half the
    // spare space: 800 x 600 gives 160 / 2 = 80 and 120 / 2 = 60, while 641 x 481 leaves one pixel
    // each way, which halves to 0.
    const struct {
        int32_t width, height;
        LONG x, y;
    } sizes[] = {{800, 600, 80, 60}, {640, 480, 0, 0}, {700, 500, 30, 10}, {641, 481, 0, 0}};
    for (const auto& size : sizes) {
        // The new size travels in the message alone. Nothing here resizes the window itself, so
        // the layout has to use the size it is given.
        SendMessageA(view.GetWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.width, size.height));
        EXPECT_EQ(view.GetOffset().x, size.x) << size.width << "x" << size.height;
        EXPECT_EQ(view.GetOffset().y, size.y) << size.width << "x" << size.height;
        // Only the offset changes. The page area keeps its origin and the page's own size in each
        // row.
        EXPECT_EQ(view.GetPageArea(), QRVRect(0, 0, 640, 480));
    }
}

// Page 7 belongs to chapter 2, which asks for its own window. Going there opens a second view and
// leaves the main view on page 1.
TEST_F(RunViewTest, ChapterWithItsOwnWindowOpensAViewOwnedByTheMainView) {
    AddPage(1);
    qrvbuild::ChapterPropertiesFields own;
    own.ownWindow = true;
    qrvbuild::FolderBuilder& publication = *m_publication;
    qrvbuild::AddPage(qrvbuild::AddChapter(publication, 2, qrvbuild::ChapterPropertiesData(own), {}), 7,
                      qrvbuild::PageData(qrvbuild::PageFields()), qrvbuild::PageFolderParts());
    ViewApp& app = PlayViews();
    ASSERT_EQ(app.Goto(1), 1);
    ASSERT_EQ(app.Goto(7), 1);
    ASSERT_EQ(app.GetViews().size(), 2u);
    // The second view goes by the code of its chapter, (0, 3, 2), not by that of page 7.
    EXPECT_EQ(app.View(1)->GetCode(), QRVObjectCode(0, 3, 2));
    // Window ownership makes the system keep the chapter window above the main one.
    EXPECT_EQ(GetWindow(app.View(1)->GetWindow(), GW_OWNER), app.View(0)->GetWindow());

    // The chapter window's close box closes that window alone.
    SendMessageA(app.View(1)->GetWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_EQ(app.GetViews().size(), 1u);
    EXPECT_EQ(app.Current(), QRVObjectCode(0, 4, 1));
}

TEST_F(RunViewTest, MainViewCloseBoxExitsOnlyWithTheCloseBoxFlag) {
    AddPage(1);
    ViewApp& app = PlayViews(); // the publication's flags 0x30 hold the close-box flag
    ASSERT_EQ(app.Goto(1), 1);
    // The close command turns into an exit request. The request is only counted by ViewApp, so the
    // main view is still there to be checked afterwards.
    SendMessageA(app.View(0)->GetWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(app.m_exits, 1);
    EXPECT_EQ(app.GetViews().size(), 1u) << "the close box alone never closes the main view";
}

} // namespace
} // namespace pagetest

namespace pagetest {
namespace {

// A transition that runs until the test ends it.
class HeldTransition : public QRVFX {
public:
    // Keeps only the pointer, so the flag must live as long as the transition can still be asked
    // whether it is done.
    explicit HeldTransition(bool* done) : m_done(done) {}
    void Tick(DWORD&) override {}
    // A modal run is refused, which is why RunModal can stay empty and the transition stays
    // pending from one tick to the next.
    bool CanRunModal(bool) override { return false; }
    void RunModal(const QRVRect&, int32_t, int32_t) override {}
    void Start(int32_t) override {}
    // Reads the flag anew at each call, so the test ends the transition by setting its own
    // variable.
    bool IsDone() override { return *m_done; }
    void Paint(const QRVRect&, const QRVRect&) override {}

private:
    bool* m_done;
};

// A back step that cannot finish is queued and tried again by later ticks. The history must look
// as if the step had been made once, however many tries it took.
TEST_F(RunViewTest, BackWhileATransitionRunsIsRetriedWithoutPushing) {
    for (int32_t number : {1, 2})
        AddPage(number);
    ViewApp& app = PlayViews();
    ASSERT_EQ(app.Goto(1), 1);
    ASSERT_EQ(app.Goto(2), 1);
    QRVPlayerView& view = *app.View(0);
    bool done = false;
    // Installed after both gotos, so that those finish first and only the back step meets a
    // running transition.
    view.GetScreenBuffer()->SetTransition(new HeldTransition(&done));

    // The result 1 says that the goto was accepted. The view has no page at all until the
    // transition is over.
    EXPECT_EQ(app.Goto(QRVObjectCode(0, 0, 10)), 1);
    EXPECT_FALSE(view.HasPageInstance()) << "the old page is released at once";
    ASSERT_EQ(app.GetEventQueue()->GetCount(), 1u) << "the goto waits for the transition";
    // The clock is moved on before each tick so that the queued goto can come due.
    m_harness.Advance(20);
    app.Tick();
    EXPECT_FALSE(view.HasPageInstance()) << "still running: posted again";
    done = true;
    m_harness.Advance(20);
    app.Tick();
    EXPECT_EQ(app.Current(), QRVObjectCode(0, 4, 1));
    // Both values are needed. A push after the step back would leave the position at 1, and a push
    // from page 2 without that step would make the last index 2.
    EXPECT_EQ(view.GetHistory().GetPosition(), 0);
    EXPECT_EQ(view.GetHistory().GetLast(), 1) << "the retried back pushed nothing";
}

// One page size and client size with the offset expected for them. The flag scrolls marks a case
// whose page is larger than the client area and which also goes through the scroll steps.
struct LayoutCase {
    const char* name;
    int32_t pageWidth, pageHeight;
    int32_t clientWidth, clientHeight;
    POINT offset;
    bool scrolls;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes the parameter interface alone, because RunViewTest already brings the test base class and
// TestWithParam would add a second one.
class ViewLayoutTest : public RunViewTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ViewLayoutTest, PlacesThePageInTheClientArea) {
    const LayoutCase& param = GetParam();
    qrvbuild::PageFields fields;
    fields.right = param.pageWidth;
    fields.bottom = param.pageHeight;
    AddPage(1, fields);
    ViewApp& app = PlayViews();
    ASSERT_EQ(app.Goto(1), 1);
    QRVPlayerView& view = *app.View(0);
    // Lays the page out for the sizes of the case directly, without resizing the window.
    ASSERT_EQ(view.LayoutPage(param.clientWidth, param.clientHeight, true, true), 1);
    EXPECT_EQ(view.GetPageArea(), QRVRect(0, 0, param.pageWidth, param.pageHeight));
    EXPECT_EQ(view.GetOffset().x, param.offset.x);
    EXPECT_EQ(view.GetOffset().y, param.offset.y);
    if (!param.scrolls)
        return;
    // A line step scrolls one pixel, a wheel notch twenty.
    SendMessageA(view.GetWindow(), 0x0115 /* WM_VSCROLL */, 1 /* line down */, 0);
    EXPECT_EQ(view.GetOffset().y, -1);
    // One notch down is -120. The cast to WORD keeps its bits for the high half of wParam, and the
    // offset goes from -1 by 20 to -21.
    SendMessageA(view.GetWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(view.GetOffset().y, -21);
    // Five notches up would move by 100, from -21 to 79, but the offset is held at 0.
    SendMessageA(view.GetWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * 5), 0);
    EXPECT_EQ(view.GetOffset().y, 0) << "never past the top";
}

// In the odd case the margins are (400 - 201) / 2 = 99 and (301 - 100) / 2 = 100, both with the
// half pixel dropped. The last argument names each test after its case, so those names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ViewLayoutTest,
                         ::testing::Values(LayoutCase{"Centred", 640, 480, 800, 600, {80, 60}, false},
                                           LayoutCase{
                                               "OddMarginTruncated", 201, 100, 400, 301, {99, 100}, false},
                                           LayoutCase{"Exact", 400, 300, 400, 300, {0, 0}, false},
                                           LayoutCase{"Larger", 800, 600, 400, 300, {0, 0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pagetest
