// Page transitions in a view: modal effects run to their end inside the goto and the page is entered
// after them; scheduled ones run on the update controller and the page is entered by the first update
// after they end.
#include "../player/PageTestSupport.h"
#include "../player/RedSquareObject.h"

#include "events/QRVActionKinds.h"
#include "player/QRVPlayerView.h"
#include "player/QRVUpdateController.h"
#include "render/QRVScreenBuffer.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/EffectWriters.h"

#include <algorithm>

namespace pagetest {
namespace {

// Writes a publication of two pages for each test, plays it in a TransitionApp and goes from page
// 1 to page 2, whose entry effect is the thing tested. PlayWithEntry does everything up to page 1
// being shown and then clears the log, so a start found later comes from the second goto. The
// tests judge the result by the probe's start in the log, by the view's transition state and by
// pixels of its window. The static registration ties the red square's kind to its factory before a
// test runs.
const QRVClassRegistration squareRegistration(1, RedSquareObject::kKind, QRVCreateObject<RedSquareObject>);

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

class TransitionApp : public PageApp {
public:
    int Goto(int32_t number) {
        QRVPlayerGotoPageAction action;
        action.m_gotoPageCode = QRVObjectCode(0, 4, number);
        return GotoPage(action);
    }
    QRVPlayerView& View() { return *GetViews()[0]; }
    int RequestExit(QRVObjectAction&) override { return 0; }
};

class PageTransitionTest : public PageTest {
protected:
    // Page 1 is plain white; page 2 holds the red square and a probe, and enters with the effect.
    TransitionApp& PlayWithEntry(const qrvbuild::EffectReference& entry) {
        AddPage(1);
        qrvbuild::PageFolderParts parts;
        parts.entryEffect = entry;
        qrvbuild::FolderBuilder& page = AddPage(2, qrvbuild::PageFields(), parts);
        page.Record(1, RedSquareObject::kKind, 1, qrvbuild::FieldWriter());
        // The probe's number is what Started looks for in the log as "start 7".
        AddProbe(page, 7);
        m_path = (m_directory / "transitions.qrv").string();
        EXPECT_TRUE(m_builder.WriteFile(m_path));
        m_views = std::make_unique<TransitionApp>();
        EXPECT_TRUE(m_views->Load(m_path));
        EXPECT_EQ(m_views->Goto(1), 1);
        Log().clear();
        return *m_views;
    }
    // Exactly one start counts, so a page entered twice fails as well.
    bool Started() const { return std::count(Log().begin(), Log().end(), "start 7") == 1; }
    // Takes page coordinates; the view's offset turns them into window coordinates.
    COLORREF Pixel(int x, int y) {
        QRVPlayerView& view = m_views->View();
        const POINT offset = view.GetOffset();
        return m_harness.Pixel(view.GetWindow(), x + offset.x, y + offset.y);
    }

    std::unique_ptr<TransitionApp> m_views;
};

TEST_F(PageTransitionTest, AModalEntryRunsInsideTheGotoAndThePageIsEnteredAfterIt) {
    TransitionApp& app = PlayWithEntry({"Block", qrvbuild::BlockRecord(4, 4, 300, 8)});
    const DWORD before = m_harness.Now();
    ASSERT_EQ(app.Goto(2), 1);
    EXPECT_GE(m_harness.Now() - before, 300u) << "the steps follow the clock";
    EXPECT_TRUE(Started());
    EXPECT_TRUE(app.View().IsTransitionDone());
    EXPECT_EQ(Pixel(50, 50), kRed);
    EXPECT_EQ(Pixel(150, 150), kWhite);
}

TEST_F(PageTransitionTest, AScheduledEntryEntersThePageAtTheFirstUpdateAfterItEnds) {
    // The name is in lower case here and "Fade" elsewhere; both must find the effect.
    TransitionApp& app = PlayWithEntry({"fade", qrvbuild::FadeRecord(200, 8)});
    ASSERT_EQ(app.Goto(2), 1);
    QRVPlayerView& view = app.View();
    EXPECT_FALSE(view.IsTransitionDone());
    EXPECT_FALSE(Started()) << "not before the effect has ended";
    int ticks = 0;
    bool sawBlend = false;
    // At most 100 rounds of 10 ms, one second of the clock, so a stuck transition fails instead of
    // hanging.
    while (ticks < 100) {
        m_harness.Advance(10);
        app.GetUpdateController()->Run();
        // Leaves before view.Update(), because the first update after the end is what enters the
        // page, and the check that it has not started yet comes first.
        if (view.IsTransitionDone())
            break;
        view.Update();
        const COLORREF shown = Pixel(50, 50);
        // Once set it stays set: one colour that is neither red nor white proves a blend.
        sawBlend = sawBlend || (shown != kRed && shown != kWhite);
        ++ticks;
    }
    EXPECT_TRUE(view.IsTransitionDone());
    EXPECT_TRUE(sawBlend) << "the square faded in over the white page";
    EXPECT_FALSE(Started());
    view.Update();
    EXPECT_TRUE(Started());
    EXPECT_EQ(Pixel(50, 50), kRed);
    EXPECT_EQ(view.GetScreenBuffer()->GetTransition(), nullptr) << "the finished effect is dropped";
}

TEST_F(PageTransitionTest, AnUnknownEffectChangesThePageAtOnce) {
    TransitionApp& app = PlayWithEntry({"Wipe"});
    ASSERT_EQ(app.Goto(2), 1);
    // No update is run in between: the page is already entered when Goto returns.
    EXPECT_TRUE(Started());
    EXPECT_EQ(Pixel(50, 50), kRed);
}

} // namespace
} // namespace pagetest
