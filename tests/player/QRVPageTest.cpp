// Pages: their settings read from the file, showing and releasing them in views, entering and leaving
// their objects, their auto-start events and their timed auto-advance.
#include "PageTestSupport.h"

#include "events/QRVActionKinds.h"
#include "events/QRVEvent.h"
#include "events/QRVTrigger.h"
#include "model/QRVPageInstanceCopy.h"
#include "model/QRVPageProperties.h"
#include "player/QRVEventQ.h"
#include "player/QRVPlayerView.h"

#include <limits>

namespace pagetest {
namespace {

using Lines = std::vector<std::string>;

// Lets a test change a page's settings after the load, as the auto-start test does to add an
// event. The page must carry QRVPageProperties, since the cast's result is dereferenced at once.
QRVPageProperties& PropertiesOf(QRVPage& page) {
    return *dynamic_cast<QRVPageProperties*>(page.GetProperties());
}

TEST_F(PageTest, SettingsAreReadWithTheChapterAndTheObjectsOnlyWhenThePageIsShown) {
    qrvbuild::PageFields fields;
    fields.colour = 0x00ABCDEF;
    fields.left = 1, fields.top = 2, fields.right = 801, fields.bottom = 602;
    fields.title = "Welcome";
    fields.autoAdvanceMs = 5000;
    fields.autoAdvanceTarget = {0, 4, 2};
    fields.soundStopFlags = 5;
    // Two events are stored, and only the one at index 1 is mapped to the auto-start trigger.
    qrvbuild::PageFolderParts parts;
    parts.entryEffect = "Fade";
    parts.exitEffect = "Jigsaw";
    parts.eventCount = 2;
    parts.autoStartEvents = {1};
    AddProbe(AddPage(1, fields, parts), 11);
    AddPage(2);

    QRVPage& page = *Play().Page(1);
    const QRVPageProperties& read = page.GetPageProperties();
    EXPECT_EQ(read.m_Colour, 0x00ABCDEFu);
    EXPECT_EQ(read.m_Rect, QRVRect(1, 2, 801, 602));
    EXPECT_STREQ(page.GetTitle().GetBuffer(), "Welcome");
    EXPECT_EQ(read.m_AutoAdvance, 5000);
    EXPECT_EQ(read.m_AutoAdvanceTarget, QRVObjectCode(0, 4, 2));
    EXPECT_EQ(read.m_SoundStopFlags, 5);
    EXPECT_STREQ(page.GetEntryEffect().GetName().GetBuffer(), "Fade");
    EXPECT_STREQ(page.GetExitEffect().GetName().GetBuffer(), "Jigsaw");
    EXPECT_EQ(read.m_Events.GetCount(), 2);
    // The lookup gives the index of the mapped event, here the second one, so 1 is a position and
    // not a success flag.
    EXPECT_EQ(read.m_EventMap.FindEvent(QRVAutoStartTrigger(), 0), 1);
    // The folder holds a probe, but loading the chapter does not create it. The count becomes 1
    // only after ShowInView.
    EXPECT_EQ(page.GetChildCount(), 0);

    RecordingView view(1);
    ASSERT_EQ(page.ShowInView(view, false), 1);
    EXPECT_EQ(page.GetChildCount(), 1);
    EXPECT_EQ(page.GetRect(), QRVRect(1, 2, 801, 602));
    EXPECT_EQ(page.GetBackgroundColour(), 0x00ABCDEFu);
    // Page 2 was added without a colour of its own, so GetBackgroundColour falls back to the
    // publication's, while page 1 gives its stored one.
    EXPECT_EQ(m_app->Page(2)->GetBackgroundColour(), 0x00123456u) << "the publication's default colour";
}

// Each cut keeps the first n fields of the record; the page is still read and the rest take defaults.
TEST_F(PageTest, ARecordCutAfterAnyFieldGivesTheRemainingFieldsTheirDefaults) {
    qrvbuild::PageFields fields;
    fields.colour = 0x00ABCDEF;
    fields.left = 1, fields.top = 2, fields.right = 3, fields.bottom = 4;
    fields.autoAdvanceMs = 0;
    fields.autoAdvanceTarget = {0, 4, 9};
    fields.soundStopFlags = 2;
    const qrvbuild::FieldWriter whole = qrvbuild::PageData(fields);
    // Cut 0 keeps nothing, and each later entry is the offset where a field ends, so the index
    // into cuts is the number of whole fields kept. The page number is that index plus 1.
    std::vector<size_t> cuts{0};
    cuts.insert(cuts.end(), whole.Boundaries().begin(), whole.Boundaries().end());
    for (size_t kept = 0; kept < cuts.size(); ++kept)
        qrvbuild::AddPage(*m_chapter, static_cast<int32_t>(kept + 1), whole.Truncated(cuts[kept]));

    PageApp& app = Play();
    for (size_t kept = 0; kept < cuts.size(); ++kept) {
        SCOPED_TRACE("fields kept: " + std::to_string(kept));
        // Even the page with an empty record must exist, since the checks below read its
        // properties.
        QRVPage* page = app.Page(static_cast<int32_t>(kept + 1));
        ASSERT_NE(page, nullptr);
        const QRVPageProperties& read = page->GetPageProperties();
        // The thresholds follow the record's field order: colour, rectangle, title, auto-advance
        // delay, its target, sound stop flags. With three kept, for instance, the title is "Page"
        // and the delay is still kNoAutoAdvance.
        EXPECT_EQ(read.m_Colour, kept >= 1 ? 0x00ABCDEFu : QRVPageProperties::kPublicationColour);
        // The rectangle counts as one field, so no cut falls between its four coordinates.
        EXPECT_EQ(read.m_Rect, kept >= 2 ? QRVRect(1, 2, 3, 4) : QRVRect(0, 0, 0, 0));
        // An empty title may have a null buffer, which EXPECT_STREQ would not take as equal to "".
        EXPECT_STREQ(read.m_Title.GetBuffer() ? read.m_Title.GetBuffer() : "", kept >= 3 ? "Page" : "");
        EXPECT_EQ(read.m_AutoAdvance, kept >= 4 ? 0 : QRVPageProperties::kNoAutoAdvance);
        EXPECT_EQ(read.m_AutoAdvanceTarget, kept >= 5 ? QRVObjectCode(0, 4, 9) : QRVObjectCode());
        EXPECT_EQ(read.m_SoundStopFlags, kept >= 6 ? 2 : 0);
    }
}

// The view lays a page out over (0, 0, right, bottom); a page it could not hold is the empty page.
TEST_F(PageTest, APageRectangleThatIsInvertedOrTooLargeIsReadAsTheEmptyPage) {
    // The distance from kMin to kMax does not fit in an int32_t. In wrapping 32-bit arithmetic
    // kMax - kMin gives -1 and kMin - kMax gives 1, so the last row, though inverted, would look
    // like a page one unit wide.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    // A rectangle is kept when it is not inverted, its extent is at most 32768 and its right and
    // bottom edges are at most 32768. (-32768, 0, 1, 1) fails by its width of 32769. (30000, 0,
    // 40000, 10) is only 10000 wide but fails by its right edge. Negative left and top values are
    // allowed.
    const struct {
        QRVRect stored;
        bool kept;
    } cases[] = {
        {{1, 2, 801, 602}, true},        {{0, 0, 32768, 32768}, true},  {{-100, -50, 200, 100}, true},
        {{10, 20, 5, 30}, false},        {{10, 20, 30, 5}, false},      {{0, 0, 32769, 10}, false},
        {{-32768, 0, 1, 1}, false},      {{30000, 0, 40000, 10}, false}, {{kMin, kMin, kMax, kMax}, false},
        {{kMax, kMax, kMin, kMin}, false},
    };
    int32_t number = 0;
    for (const auto& c : cases) {
        qrvbuild::PageFields fields;
        fields.left = c.stored.left, fields.top = c.stored.top;
        fields.right = c.stored.right, fields.bottom = c.stored.bottom;
        AddPage(++number, fields);
    }
    PageApp& app = Play();
    // The numbering starts again so that each row meets the page that was added for it.
    number = 0;
    for (const auto& c : cases) {
        const QRVPage* page = app.Page(++number);
        ASSERT_NE(page, nullptr);
        // The empty page is (0, 0, -1, -1), which differs from the (0, 0, 0, 0) given to a record
        // that ends before its rectangle.
        EXPECT_EQ(page->GetPageProperties().m_Rect, c.kept ? c.stored : QRVRect(0, 0, -1, -1))
            << c.stored.left << "," << c.stored.top << "," << c.stored.right << "," << c.stored.bottom;
    }
}

TEST_F(PageTest, ShowingEntersTheObjectsAndReleasingLeavesThemAfterTheExitTransition) {
    qrvbuild::FolderBuilder& folder = AddPage(1);
    AddProbe(folder, 11);
    AddProbe(folder, 12);
    QRVPage& page = *Play().Page(1);
    RecordingView view(1);

    ASSERT_EQ(page.ShowInView(view, false), 1);
    // The view is told of the page first, then the objects are entered in folder order, and the
    // entry transition runs last, when they are all in place.
    EXPECT_EQ(Log(), (Lines{"view shows", "enter 11", "enter 12", "entry transition"}));
    EXPECT_EQ(view.m_shown, &page) << "the base instance";
    EXPECT_EQ(view.m_invalidations, 1);
    EXPECT_EQ(page.GetViewCode(), QRVObjectCode(0, 3, 1));
    // The count follows the views that show the page: one now, none after the release.
    EXPECT_EQ(page.GetReferenceCount(), 1);
    auto* probe = dynamic_cast<ProbeObject*>(page.GetChildAt(0));
    QRVObjectCode viewCode, pageCode;
    probe->GetViewCode(viewCode);
    probe->GetPageCode(pageCode);
    EXPECT_EQ(viewCode, QRVObjectCode(0, 3, 1));
    EXPECT_EQ(pageCode, QRVObjectCode(0, 4, 1));
    // The object takes its view and page codes from the showing and is registered for as long as
    // the page is shown.
    EXPECT_TRUE(probe->IsRegistered());

    Log().clear();
    EXPECT_EQ(page.ReleaseFromView(view), 1);
    EXPECT_EQ(Log(), (Lines{"leave 11", "leave 12", "exit transition"}));
    EXPECT_FALSE(page.IsAttached());
    // The probe can still be asked after the release because the page keeps its objects; only the
    // registration has ended.
    EXPECT_FALSE(probe->IsRegistered());
    EXPECT_EQ(page.GetReferenceCount(), 0);
    EXPECT_EQ(page.GetChildCount(), 2) << "the objects stay cached";
    // A release by a view that does not show the page returns 0 and leaves the count at 0 instead
    // of taking it below.
    EXPECT_EQ(page.ReleaseFromView(view), 0) << "a view that does not show the page";
    EXPECT_EQ(page.GetReferenceCount(), 0);
}

TEST_F(PageTest, ASecondViewGetsACopyThatGoesWhenItsViewReleasesThePage) {
    AddProbe(AddPage(1), 11);
    QRVPage& page = *Play().Page(1);
    RecordingView screen(1), printer(2);
    // The first view takes the base instance. The second finds it in use and gets a copy with
    // cloned objects, so each view has objects with their own view code.
    ASSERT_EQ(page.ShowInView(screen, false), 1);
    ASSERT_EQ(page.ShowInView(printer, false), 1);

    ASSERT_NE(printer.m_shown, nullptr);
    EXPECT_NE(printer.m_shown, screen.m_shown);
    EXPECT_TRUE(printer.m_shown->IsCopy());
    EXPECT_EQ(page.GetInstanceCount(), 2);
    // Both counts are kept on the base page and include the copy.
    EXPECT_EQ(page.GetReferenceCount(), 2);
    ASSERT_EQ(printer.m_shown->GetChildCount(), 1);
    EXPECT_NE(printer.m_shown->GetChildAt(0), page.GetChildAt(0)) << "cloned objects";
    EXPECT_EQ(printer.m_shown->GetViewCode(), QRVObjectCode(0, 3, 2));

    // The copy is gone after this call, so printer.m_shown must not be used from here on.
    EXPECT_EQ(page.ReleaseFromView(printer), 1);
    EXPECT_EQ(page.GetInstanceCount(), 1);
    EXPECT_EQ(page.GetView(), &screen);
    EXPECT_EQ(page.GetReferenceCount(), 1);

    // Asked for a new instance, the page makes one even though its base instance is free.
    EXPECT_EQ(page.ReleaseFromView(screen), 1);
    ASSERT_EQ(page.ShowInView(screen, true), 1);
    EXPECT_TRUE(screen.m_shown->IsCopy());
    // The new copy serves the view, and the base instance stays unattached.
    EXPECT_FALSE(page.IsAttached());
}

TEST_F(PageTest, AutoStartEventsFireAfterTheObjectsStartEachTimeThePageIsEntered) {
    AddProbe(AddPage(1), 11);
    PageApp& app = Play();
    QRVPage& page = *app.Page(1);
    // One event whose action goes to the page's object, mapped to the auto-start trigger.
    auto* event = new QRVEvent();
    auto* action = new QRVObjectAction();
    // The target has to match the category, kind and number of the probe added above, or the
    // action would not reach it.
    action->SetTarget(QRVObjectCode(ProbeObject::kCategory, ProbeObject::kKind, 11));
    action->SetActionCode(777);
    event->AppendAction(0, action);
    PropertiesOf(page).m_Events.Append(event);
    // Index 0 is the event appended in the line before, the only one this page has.
    PropertiesOf(page).m_EventMap.Append(new QRVAutoStartTrigger(), 0);
    RecordingView view(1);

    // The second round shows that the trigger is not used up by the first entry.
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        ASSERT_EQ(page.ShowInView(view, false), 1);
        // Drops the lines from showing the page, and in the second round those from the release
        // before it, so that only what OnPageEntered and the tick cause is compared.
        Log().clear();
        page.OnPageEntered();
        app.Tick();
        EXPECT_EQ(Log(), (Lines{"start 11", "action 777 11"}));
        page.ReleaseFromView(view);
    }
}

// Records each goto instead of carrying it out, so page 1 stays in its view and the test can enter
// it again.
class AutoAdvanceApp : public PageApp {
public:
    int GotoPage(QRVPlayerGotoPageAction& action) override {
        m_gotos.push_back(action.m_gotoPageCode);
        // The page the action is bound to, as opposed to the page it goes to. This is what the
        // queue's Cancel matches.
        m_gotoBindings.push_back(action.GetPageCode());
        return 1;
    }
    std::vector<QRVObjectCode> m_gotos;
    std::vector<QRVObjectCode> m_gotoBindings;
};

TEST_F(PageTest, TheAutoAdvanceGoesToItsTargetOnTheGridAndLeavingThePageCancelsIt) {
    qrvbuild::PageFields fields;
    // An odd delay that is no multiple of 55, so both the rounding and the extra millisecond show
    // in the due time.
    fields.autoAdvanceMs = 111;
    fields.autoAdvanceTarget = {0, 4, 2};
    AddPage(1, fields);
    AddPage(2);
    ASSERT_TRUE(m_builder.WriteFile((m_directory / "pages.qrv").string()));
    // The file is written and loaded here because the test needs its own app class with the
    // recording GotoPage.
    AutoAdvanceApp app;
    ASSERT_TRUE(app.Load((m_directory / "pages.qrv").string()));
    QRVPage& page = *app.Page(1);
    RecordingView view(1);

    // Sets the clock to exactly 1000. It must not be past that yet, or the difference would not be
    // a valid step forward.
    m_harness.Advance(1000 - m_harness.Now());
    ASSERT_EQ(page.ShowInView(view, false), 1);
    page.OnPageEntered();
    ASSERT_EQ(app.GetEventQueue()->GetCount(), 1u);
    // 1000 + 111 on the 55 ms grid is 1100, plus 1 for the odd delay.
    m_harness.Advance(100);
    app.Tick();
    // At 1100 the goto is still one millisecond away; it comes at 1101.
    EXPECT_TRUE(app.m_gotos.empty());
    m_harness.Advance(1);
    app.Tick();
    ASSERT_EQ(app.m_gotos.size(), 1u);
    EXPECT_EQ(app.m_gotos[0], QRVObjectCode(0, 4, 2));
    EXPECT_EQ(app.m_gotoBindings[0], QRVObjectCode(0, 4, 1));

    // Entered again, then left before the goto is due: the view's queued actions of the page go.
    page.OnPageEntered();
    // The queued goto carries this view's code and the code of page 1, so both must match for it
    // to be dropped.
    app.GetEventQueue()->Cancel(view.GetViewCode(), page.GetCode());
    // The second goto would be due at 1211: 1101 + 111 = 1212, rounded down to 1210, plus 1. The
    // clock goes to 2101, so a goto left in the queue would be delivered by the tick.
    m_harness.Advance(1000);
    app.Tick();
    EXPECT_EQ(app.m_gotos.size(), 1u);
}

TEST_F(PageTest, APageThatNeverAutoAdvancesPostsNothing) {
    AddPage(1);
    PageApp& app = Play();
    RecordingView view(1);
    ASSERT_EQ(app.Page(1)->ShowInView(view, false), 1);
    app.Page(1)->OnPageEntered();
    EXPECT_EQ(app.GetEventQueue()->GetCount(), 0u);
}

} // namespace
} // namespace pagetest

namespace pagetest {
namespace {

// Uses the real GotoPage and replaces only the report of a missing page, which it records so that
// the test can check which pages failed and in what order.
class GotoApp : public PageApp {
public:
    void ReportMissingPage(const QRVObjectCode& code) override { m_missing.push_back(code); }
    int Goto(int32_t number) {
        QRVPlayerGotoPageAction action;
        action.m_gotoPageCode = QRVObjectCode(0, 4, number);
        return GotoPage(action);
    }
    // There is no view before the first goto, hence the null.
    QRVPageInstance* Shown() { return GetViews().empty() ? nullptr : GetViews().front()->GetPageInstance(); }
    std::vector<QRVObjectCode> m_missing;
};

TEST_F(PageTest, GotoByCodeReleasesThePageShownBeforeAndCancelsItsQueuedActions) {
    qrvbuild::PageFields fields;
    fields.autoAdvanceMs = 500;
    fields.autoAdvanceTarget = {0, 4, 2};
    AddProbe(AddPage(1, fields), 11);
    AddProbe(AddPage(2), 21);
    AddPage(3);
    ASSERT_TRUE(m_builder.WriteFile((m_directory / "pages.qrv").string()));
    GotoApp app;
    ASSERT_TRUE(app.Load((m_directory / "pages.qrv").string()));

    // The first goto also brings up the view that the later ones reuse.
    ASSERT_EQ(app.Goto(1), 1);
    EXPECT_EQ(app.Shown(), app.Page(1));
    EXPECT_EQ(app.GetCursorMode(), 0) << "restored after the change";
    ASSERT_EQ(app.GetEventQueue()->GetCount(), 1u) << "the view entered the page: its auto-advance waits";

    Log().clear();
    ASSERT_EQ(app.Goto(2), 1);
    // The old page's objects are left before the new page's are entered, and the start comes after
    // the entering.
    EXPECT_EQ(Log(), (Lines{"leave 11", "enter 21", "start 21"}));
    EXPECT_EQ(app.GetEventQueue()->GetCount(), 0u) << "the auto-advance of page 1 is cancelled";
    EXPECT_EQ(app.Page(1)->GetReferenceCount(), 0);
    EXPECT_TRUE(app.m_missing.empty());

    // The lookup fails before the shown page is released, so page 2 stays in the view.
    EXPECT_EQ(app.Goto(9), 0);
    EXPECT_EQ(app.Shown(), app.Page(2)) << "an unknown page changes nothing";

    // Page 3 exists but its objects cannot be read any more.
    std::filesystem::resize_file(m_directory / "pages.qrv", 0);
    EXPECT_EQ(app.Goto(3), 0);
    // Both kinds of failure are reported: page 9, which is not in the publication, and page 3,
    // whose settings were read at load but whose objects are read only when it is shown.
    EXPECT_EQ(app.m_missing, (std::vector<QRVObjectCode>{QRVObjectCode(0, 4, 9), QRVObjectCode(0, 4, 3)}));
    // The failed change has to restore the cursor just as a successful one does.
    EXPECT_EQ(app.GetCursorMode(), 0);
}

} // namespace
} // namespace pagetest
