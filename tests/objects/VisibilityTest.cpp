// Showing and hiding on the virtual clock: the four visibility states and the actions that move between
// them, show and hide delays, children shown with or after their parent, and pages that are printed.
#include "ObjectTestSupport.h"

#include "model/QRVPageInstance.h"
#include "model/QRVPageView.h"
#include "model/QRVPlayerPublication.h"

namespace objecttest {
namespace {

// Puts single objects on small pages, sends them action codes or lets the virtual clock run, and
// compares the state they reach. The state is not stored anywhere: StateOf derives it from the
// object's own flags at the moment of asking. Reach builds on that to bring object 1 from its page
// entry into a wanted state before a test goes on. An effect ends when a test sets TestEffect's
// Done flag, invalidates the object and runs the clock, in that order. Triggers are watched
// through the "beep" lines they leave in the harness log.
enum class State { Hidden, Showing, Shown, Hiding };

// Visibility is asked first, so an invisible object counts as Hidden whatever its progress flags
// say. Of the two flags, a show in progress wins over a hide.
State StateOf(const QRVGraphicalObject& object) {
    if (!object.IsVisible())
        return State::Hidden;
    if (object.IsShowInProgress())
        return State::Showing;
    return object.IsHideInProgress() ? State::Hiding : State::Shown;
}

const char* Name(State state) {
    // The order must follow the enumerators of State, whose numeric value is the index.
    static const char* names[] = {"hidden", "showing", "shown", "hiding"};
    return names[static_cast<int>(state)];
}

// A fill object with both effects named: it enters hidden and starts showing.
qrvbuild::GraphicalObjectFields WithEffects() {
    qrvbuild::GraphicalObjectFields fields;
    fields.showEffect = "Fade";
    fields.hideEffect = "Fade";
    fields.effectOnView = 0;
    return fields;
}

// Works on its own copy of the fields and replaces their whole event list with one auto-start
// beep.
qrvbuild::GraphicalObjectFields Beeping(qrvbuild::GraphicalObjectFields fields, uint32_t version) {
    fields.events = {
        {{qrvbuild::BeepAction(version)}, qrvbuild::eventkind::kAutoStart, qrvbuild::FieldWriter()}};
    return fields;
}

class VisibilityTest : public ObjectTest {
protected:
    // The object in the state, reached through the actions a publication would send.
    QRVGraphicalObject& Reach(State state) {
        // Needs object 1 freshly entered, with its show effect running. Shown is reached by code
        // 21, which ends that show, and Hiding goes through Shown first, because code 13 does
        // nothing while the object is still showing.
        QRVGraphicalObject& object = Object(1);
        EXPECT_EQ(StateOf(object), State::Showing) << "the page started the show effect";
        if (state == State::Hidden)
            SendCode(1, 18);
        else if (state != State::Showing)
            SendCode(1, 21);
        if (state == State::Hiding)
            SendCode(1, 13);
        EXPECT_EQ(StateOf(object), state);
        return object;
    }
    size_t Beeps() { return m_harness.LogLinesOf("beep").size(); }
};

TEST_F(VisibilityTest, EachActionMovesTheObjectAsTheStateTableSays) {
    struct Row {
        State from;
        uint32_t action;
        State to;
    };
    // Code 18 hides from every state. The others act from one state each: 12 from Hidden, 13 from
    // Shown and 21 from Showing, and elsewhere they leave the state as it was.
    const Row rows[] = {
        {State::Hidden, 12, State::Showing},  {State::Hidden, 13, State::Hidden},
        {State::Hidden, 18, State::Hidden},   {State::Hidden, 21, State::Hidden},
        {State::Showing, 12, State::Showing}, {State::Showing, 13, State::Showing},
        {State::Showing, 18, State::Hidden},  {State::Showing, 21, State::Shown},
        {State::Shown, 12, State::Shown},     {State::Shown, 13, State::Hiding},
        {State::Shown, 18, State::Hidden},    {State::Shown, 21, State::Shown},
        {State::Hiding, 12, State::Hiding},   {State::Hiding, 13, State::Hiding},
        {State::Hiding, 18, State::Hidden},   {State::Hiding, 21, State::Hiding},
    };
    AddEffectFill(AddPage(1), 1, WithEffects());
    AddPage(2);
    ObjectApp& app = Play();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(Name(row.from)) + " + " + std::to_string(row.action));
        // Leaving for page 2 and coming back enters page 1 anew, so each row starts from the
        // running show effect that Reach expects, whatever the row before left behind.
        ASSERT_EQ(app.Goto(2), 1);
        ASSERT_EQ(app.Goto(1), 1);
        QRVGraphicalObject& object = Reach(row.from);
        EXPECT_TRUE(SendCode(1, row.action)) << "taken whatever it did";
        EXPECT_EQ(StateOf(object), row.to) << "now " << Name(StateOf(object));
    }
}

// The end of an effect is seen while drawing and turned into an action on a later tick.
TEST_F(VisibilityTest, AFinishedEffectEndsTheShowOrTheHideOnTheNextTick) {
    AddEffectFill(AddPage(1), 1, Beeping(WithEffects(), m_builder.Version()));
    Show();
    QRVGraphicalObject& object = Object(1);
    // Done has not been set, so 200 ms pass and the show still runs: time alone does not end it.
    Run(200);
    EXPECT_EQ(StateOf(object), State::Showing);
    EXPECT_GT(TestEffect::Painted(), 0) << "the running effect paints in place of the object";
    TestEffect::Done() = true;
    // The end is noticed while painting, so the object has to be made to paint again after the
    // flag is set.
    object.Invalidate();
    Run(200);
    EXPECT_EQ(StateOf(object), State::Shown);
    EXPECT_EQ(Beeps(), 1u) << "the show finished once";
    SendCode(1, 13);
    EXPECT_EQ(StateOf(object), State::Hiding);
    TestEffect::Done() = true;
    object.Invalidate();
    Run(200);
    EXPECT_EQ(StateOf(object), State::Hidden);
}

TEST_F(VisibilityTest, ShowAndHideDelaysCountFromTheStart) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::GraphicalObjectFields later;
    later.visible = 0;
    // Object 1 starts invisible and needs no action to appear. Its hide delay runs from the moment
    // it is shown, while that of object 3, visible from the outset, runs from the start.
    later.showDelay = 300;
    later.hideDelay = 400;
    AddFill(page, 1, later);
    qrvbuild::GraphicalObjectFields waiting;
    waiting.visible = 0;
    AddFill(page, 2, waiting);
    qrvbuild::GraphicalObjectFields brief;
    brief.hideDelay = 200;
    AddFill(page, 3, brief);
    Show();
    EXPECT_FALSE(Object(1).IsVisible());
    EXPECT_TRUE(Object(3).IsVisible());
    // The runs stop at 250, 350, 600 and 750 ms, so the show at 275 falls between the first two
    // stops and the hide at 660 between the last two.
    Run(250);
    EXPECT_FALSE(Object(1).IsVisible());
    EXPECT_FALSE(Object(3).IsVisible()) << "hidden 200 ms after it started";
    Run(100);
    EXPECT_TRUE(Object(1).IsVisible()) << "shown 300 ms after it started";
    // Due times fall on the 55 ms grid: shown at 275, hidden at 660.
    Run(250);
    EXPECT_TRUE(Object(1).IsVisible());
    Run(150);
    EXPECT_FALSE(Object(1).IsVisible()) << "hidden 400 ms after it was shown";
    EXPECT_FALSE(Object(2).IsVisible()) << "without a delay it waits for a show action";
    // Without a show effect the action takes hold at once, so no clock run is needed before the
    // check.
    SendCode(2, 12);
    EXPECT_TRUE(Object(2).IsVisible());
}

TEST_F(VisibilityTest, APlainChildShowsWithItsParentAndOneWithAnEffectAfterTheParentsEffect) {
    qrvbuild::FolderBuilder& parent = AddEffectFill(AddPage(1), 1, WithEffects());
    AddFill(parent, 2, qrvbuild::GraphicalObjectFields());
    AddEffectFill(parent, 3, WithEffects());
    Show();
    EXPECT_EQ(StateOf(Object(1)), State::Showing);
    EXPECT_EQ(StateOf(Object(2)), State::Shown);
    EXPECT_EQ(StateOf(Object(3)), State::Hidden);
    TestEffect::Done() = true;
    Object(1).Invalidate();
    Run(100);
    EXPECT_EQ(StateOf(Object(1)), State::Shown);
    EXPECT_EQ(StateOf(Object(3)), State::Showing) << "its own effect starts once the parent's has ended";
}

// A view that is not on screen, as the printer's is.
class PrintingView : public QRVPageView {
public:
    QRVObjectCode GetViewCode() const override { return QRVObjectCode(0, 3, 7); }
    QRVPageInstance* GetPageInstance() const override { return m_shown; }
    // Only remembers the instance, without owning it, so that the test can enter the page and walk
    // its objects.
    void ShowPageInstance(QRVPageInstance& instance) override { m_shown = &instance; }
    void PlayEntryTransition() override {}
    void PlayExitTransition() override {}
    void InvalidateAll() override {}
    bool IsScreenView() const override { return false; }
    QRVPageInstance* m_shown = nullptr;
};

TEST_F(VisibilityTest, APrintedPageShowsEveryObjectAndRunsNothing) {
    AddPage(1);
    qrvbuild::FolderBuilder& page = AddPage(2);
    qrvbuild::GraphicalObjectFields hidden = Beeping(qrvbuild::GraphicalObjectFields(), m_builder.Version());
    hidden.visible = 0;
    // On screen this object would stay invisible for 100 ms. In print it has to be visible before
    // the clock moves.
    hidden.showDelay = 100;
    AddFill(page, 1, hidden);
    AddEffectFill(page, 2, Beeping(WithEffects(), m_builder.Version()));
    ObjectApp& app = Show();
    PrintingView printer;
    QRVPage& shown = *app.GetPublication()->FindPage(QRVObjectCode(0, 4, 2));
    ASSERT_EQ(shown.ShowInView(printer, true), 1);
    ASSERT_NE(printer.m_shown, nullptr);
    // Counted before the page is entered, so beeps already in the log do not matter and one fired
    // by entering would show.
    const size_t beepsBefore = Beeps();
    printer.m_shown->OnPageEntered();
    int visible = 0;
    printer.m_shown->ForEachObject([&](QRVObject& object) {
        // The cast is to a reference, so an object of another kind throws and fails the test
        // instead of being left out of the count.
        auto& graphical = dynamic_cast<QRVGraphicalObject&>(object);
        visible += graphical.IsVisible() ? 1 : 0;
        EXPECT_FALSE(graphical.IsShowInProgress());
    });
    EXPECT_EQ(visible, 2);
    // Runs well past the 100 ms show delay, so a delayed show and its trigger would have had their
    // turn.
    Run(300);
    EXPECT_EQ(Beeps(), beepsBefore) << "no trigger fires on the printed page";
    // The printer view is a local object, so the page lets go of it before it is destroyed.
    shown.ReleaseFromView(printer);
}

} // namespace
} // namespace objecttest
