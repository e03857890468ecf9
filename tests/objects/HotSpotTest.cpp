// The hot spot's pointer state machine with its pass flags, the modifier bits of its triggers, and
// dragging: the glide home, drops on targets with lists, raising and restoring the order.
#include "ObjectTestSupport.h"

#include "events/QRVNoticeActions.h"
#include "objects/QRVDragDropController.h"

namespace objecttest {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kLeftDown = 2, kLeftUp = 3, kLeftDouble = 4, kRightDown = 5, kRightUp = 6,
                   kRightDouble = 7, kMove = 8;
constexpr int32_t kIn = 50, kOut = 150;

struct Row {
    // States by number, as the rows bear out: 0 with the left button pressed on it, 1 with the
    // right one, 2 with the pointer over it, 3 with the pointer outside.
    int32_t from;
    uint32_t event;
    bool inside;
    Lines fired;
    int32_t to;
    // The answer when the pass flags are 0; with 0xFF every event is passed on.
    bool takenWithoutPassing;
};

class HotSpotTest : public ObjectTest {
protected:
    // Hot spots over (0, 0, 100, 100): 1 passes everything on, 2 nothing.
    void AddPassingPair(qrvbuild::FolderBuilder& page) {
        qrvbuild::HotSpotFields passing;
        AddNotingHotSpot(page, 1, passing);
        qrvbuild::HotSpotFields taking;
        taking.passFlags = 0;
        AddNotingHotSpot(page, 2, taking);
    }
    // Brings a hot spot from outside into the state by the pointer.
    void Reach(int32_t number, int32_t state) {
        // State 3 needs no event: a hot spot starts there when its page is entered. The presses
        // work from outside as well, with no move before them.
        if (state == QRVHotSpot::kPressed)
            Pointer(number, kLeftDown, kIn, kIn);
        else if (state == QRVHotSpot::kRightPressed)
            Pointer(number, kRightDown, kIn, kIn);
        else if (state == QRVHotSpot::kOver)
            Pointer(number, kMove, kIn, kIn);
        ASSERT_EQ(Object<QRVHotSpot>(number).GetMouseState(), state);
    }
};

TEST_F(HotSpotTest, EveryRowOfTheStateTableFiresItsTriggersAndAnswersByThePassFlags) {
    // A release outside, as in {0, kLeftUp, false}, fires "leave" and no "left up", ends in state
    // 3 and is not taken. A press from outside goes straight to the pressed state without "enter".
    // Inside, a release that does not match the pressed button changes nothing, so {0, kRightUp,
    // true} stays at 0 but is still taken.
    const Row rows[] = {
        {3, kLeftDown, false, {}, 3, false},
        {3, kLeftDown, true, {"left down"}, 0, true},
        {0, kLeftUp, true, {"left up"}, 2, true},
        {0, kLeftUp, false, {"leave"}, 3, false},
        {1, kLeftUp, true, {}, 1, true},
        {2, kLeftUp, true, {}, 2, true},
        {1, kLeftUp, false, {"leave"}, 3, false},
        {2, kLeftUp, false, {"leave"}, 3, false},
        {3, kLeftUp, true, {}, 3, false},
        {2, kLeftDouble, true, {"left double"}, 2, true},
        {2, kLeftDouble, false, {}, 2, true},
        {2, kRightDown, false, {}, 2, false},
        {2, kRightDown, true, {"right down"}, 1, true},
        {1, kRightUp, true, {"right up"}, 2, true},
        {0, kRightUp, false, {"leave"}, 3, false},
        {1, kRightUp, false, {"leave"}, 3, false},
        {2, kRightUp, false, {"leave"}, 3, false},
        {0, kRightUp, true, {}, 0, true},
        {2, kRightUp, true, {}, 2, true},
        {3, kRightUp, true, {}, 3, false},
        {2, kRightDouble, true, {"right double"}, 2, true},
        {2, kRightDouble, false, {}, 2, true},
        {0, kMove, true, {}, 0, true},
        {0, kMove, false, {"leave"}, 3, false},
        {1, kMove, true, {}, 1, true},
        {1, kMove, false, {"leave"}, 3, false},
        {2, kMove, true, {}, 2, true},
        {2, kMove, false, {"leave"}, 3, false},
        {3, kMove, true, {"enter"}, 2, true},
        {3, kMove, false, {}, 3, false},
    };
    AddPassingPair(AddPage(1));
    AddPage(2);
    ObjectApp& app = Play();
    for (const Row& row : rows) {
        for (int32_t number : {1, 2}) {
            SCOPED_TRACE("state " + std::to_string(row.from) + " event " + std::to_string(row.event) +
                         (row.inside ? " inside" : " outside") + " hot spot " + std::to_string(number));
            // Going to the empty page and back enters page 1 anew, with both hot spots in state 3,
            // so no row inherits what the last one left behind.
            ASSERT_EQ(app.Goto(2), 1);
            ASSERT_EQ(app.Goto(1), 1);
            Reach(number, row.from);
            // Reach fires triggers of its own, such as "left down" or "enter"; their lines must go
            // before the row's event is sent.
            Log().clear();
            const int32_t at = row.inside ? kIn : kOut;
            const bool taken = Pointer(number, row.event, at, at);
            EXPECT_EQ(Log(), row.fired);
            EXPECT_EQ(Object<QRVHotSpot>(number).GetMouseState(), row.to);
            // Number 1 passes everything on and so never takes an event; for number 2 the row
            // decides. After {0, kLeftUp, true} the answers are false and true, though the fired
            // lines and the new state agree.
            EXPECT_EQ(taken, number == 2 && row.takenWithoutPassing);
        }
    }
}

TEST_F(HotSpotTest, ModifiersBecomeTriggerBitsAndAHiddenHotSpotTakesNothing) {
    AddPassingPair(AddPage(1));
    Show();
    Pointer(2, kMove, kIn, kIn, QRVGraphicalObjectAction::kShift);
    Pointer(2, kLeftDown, kIn, kIn, QRVGraphicalObjectAction::kCtrl);
    Pointer(2, kLeftUp, kIn, kIn, QRVGraphicalObjectAction::kCtrl | QRVGraphicalObjectAction::kAlt);
    Pointer(2, kRightDouble, kIn, kIn,
            QRVGraphicalObjectAction::kCtrl | QRVGraphicalObjectAction::kAlt |
                QRVGraphicalObjectAction::kShift);
    // The number behind each name is the sum of the modifier bits: Ctrl 16, Alt 32, Shift 64. Ctrl
    // with Alt gives 48, all three 112. Without a modifier no number is written, as in the state
    // table.
    EXPECT_EQ(Log(), (Lines{"enter 64", "left down 16", "left up 48", "right double 112"}));
    // 18 is the code that hides an object; 12, used further down, shows it. The log is emptied
    // afterwards so that only the two pointer events count.
    SendCode(2, 18);
    Log().clear();
    EXPECT_FALSE(Pointer(2, kLeftDown, kIn, kIn));
    EXPECT_FALSE(Pointer(2, kMove, kOut, kOut));
    EXPECT_TRUE(Log().empty());
}

TEST_F(HotSpotTest, KeysFireKeyTriggersAndAreNeverTaken) {
    qrvbuild::HotSpotFields keyed;
    // With nothing passed on, a press inside would be taken; that the key still is not shows the
    // flags have no say over keys.
    keyed.passFlags = 0;
    keyed.graphical.events = {{{qrvbuild::BeepAction(m_builder.Version())},
                               qrvbuild::eventkind::kKeyboard,
                               qrvbuild::KeyboardTriggerRecord('A')}};
    AddNotingHotSpot(AddPage(1), 1, keyed);
    ObjectApp& app = Show();
    QRVKeyboardObjectAction down(Object(1).GetCode(), QRVKeyboardObjectAction::kKeyDown, QRVObjectCode(),
                                 QRVObjectCode(), 'a', 0);
    EXPECT_FALSE(Send(down));
    app.Tick();
    EXPECT_EQ(m_harness.LogLinesOf("beep").size(), 1u) << "letters match whatever their case";
}

// Hiding a hot spot makes the view move the pointer again, so what now lies under it sees it enter.
TEST_F(HotSpotTest, HidingAHotSpotLetsTheOnesUnderThePointerSeeItAgain) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::HotSpotFields later;
    later.graphical.visible = 0;
    AddNotingHotSpot(page, 2, later);
    AddNotingHotSpot(page, 1, qrvbuild::HotSpotFields());
    ObjectApp& app = Show();
    // The move goes through the view, which must know where the pointer is to send it again later.
    app.View()->DispatchMouseMove(POINT{kIn, kIn});
    SendCode(2, 12);
    Log().clear();
    SendCode(1, 18);
    // Hiding alone reports nothing, not even a "leave" from number 1; the repeated move comes with
    // the repaint.
    EXPECT_TRUE(Log().empty());
    Repaint();
    EXPECT_EQ(Log(), (Lines{"enter"}));
    EXPECT_EQ(Object<QRVHotSpot>(2).GetMouseState(), QRVHotSpot::kOver);
}

// ---- Dragging ----

class DragTest : public ObjectTest {
protected:
    static qrvbuild::HotSpotFields Draggable(int16_t returnTime = 1000) {
        qrvbuild::HotSpotFields fields;
        fields.graphical.left = 10, fields.graphical.top = 20, fields.graphical.right = 40,
        fields.graphical.bottom = 50;
        fields.graphical.draggable = 1;
        fields.graphical.returnTime = returnTime;
        return fields;
    }
    // Pressed at (20, 30) and moved by (dx, dy), the button still held.
    void DragBy(int32_t number, int32_t dx, int32_t dy) {
        Pointer(number, kLeftDown, 20, 30);
        Pointer(number, kMove, 20, 30);
        // The object keeps its hold on the pointer: pressed 10 right of and 10 below its corner
        // and moved by (30, -10), it goes from (10, 20) to (40, 10) with the pointer at (50, 20).
        Pointer(number, kMove, 20 + dx, 30 + dy);
    }
    QRVRect Bounds(int32_t number) { return Object(number).GetBounds(); }
};

TEST_F(DragTest, WithNoTakerTheObjectGlidesHomeOverTheReturnTime) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    AddFill(page, 2, qrvbuild::GraphicalObjectFields());
    // Added second, it has index 1 between the two fills; raised it becomes 2, and only a true
    // restore brings back 1.
    AddNotingHotSpot(page, 1, Draggable());
    qrvbuild::GraphicalObjectFields aside;
    aside.left = 150, aside.right = 200;
    AddFill(page, 3, aside);
    ObjectApp& app = Show();
    DragBy(1, 30, -10);
    app.Tick();
    EXPECT_EQ(Bounds(1), QRVRect(40, 10, 70, 40));
    EXPECT_EQ(app.View()->GetCaptureObject(), &Object(1)) << "the dragged object holds the capture";
    EXPECT_EQ(Object(1).GetParent()->IndexOf(&Object(1)), 2) << "raised to the top while it is dragged";
    Pointer(1, kLeftUp, 50, 20);
    EXPECT_EQ(app.View()->GetCaptureObject(), nullptr);
    // Half of the return time of 1000: on the way from (40, 10) back to (10, 20) the corner is at
    // (25, 15), give or take a pixel.
    Run(500);
    const QRVRect halfway = Bounds(1);
    EXPECT_NEAR(halfway.left, 25, 1);
    EXPECT_NEAR(halfway.top, 15, 1);
    EXPECT_EQ(PagePixel(halfway.left + 2, halfway.top + 2), FillObject::ColourOf(1));
    // (65, 35) lay inside the object at the drop, which covered x 40 to 70, but not at halfway,
    // where it ends near x 55.
    EXPECT_EQ(PagePixel(65, 35), FillObject::ColourOf(2)) << "the place it left is painted again";
    EXPECT_EQ(Object(1).GetParent()->IndexOf(&Object(1)), 1) << "the order is restored on release";
    Run(600);
    EXPECT_EQ(Bounds(1), QRVRect(10, 20, 40, 50));
    EXPECT_EQ(PagePixel(50, 22), FillObject::ColourOf(2)) << "nothing of it is left on the way";
}

TEST_F(DragTest, AReturnTimeOfZeroOrBelowPutsTheObjectHomeAtTheFirstTick) {
    AddNotingHotSpot(AddPage(1), 1, Draggable(0));
    AddNotingHotSpot(AddPage(2), 1, Draggable(-5));
    ObjectApp& app = Play();
    for (int32_t page : {1, 2}) {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_EQ(app.Goto(page), 1);
        DragBy(1, 30, -10);
        Pointer(1, kLeftUp, 50, 20);
        // Five of the usual 1000 would move a gliding object by less than a pixel, so being home
        // after this run means there was no glide.
        Run(5);
        EXPECT_EQ(Bounds(1), QRVRect(10, 20, 40, 50));
    }
}

TEST_F(DragTest, ADropOnATargetThatListsTheObjectFiresItsTriggerAndKeepsTheObjectThere) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::HotSpotFields dragged = Draggable();
    // Both sides have a say: the dragged object lists the targets it allows, and a target lists
    // the sources it accepts. Number 2 fails both lists, number 3 passes both.
    dragged.graphical.allowedTargets = {{1, NotingHotSpot::kKind, 3}};
    AddNotingHotSpot(page, 1, dragged);
    // Lists that leave the dragged object out: passed over.
    qrvbuild::HotSpotFields refusing;
    refusing.graphical.left = 100, refusing.graphical.right = 200, refusing.graphical.bottom = 100;
    refusing.graphical.dropTarget = 1;
    refusing.graphical.acceptedSources = {{1, NotingHotSpot::kKind, 9}};
    AddNotingHotSpot(page, 2, refusing);
    qrvbuild::HotSpotFields target = refusing;
    target.graphical.acceptedSources = {{1, NotingHotSpot::kKind, 1}};
    target.graphical.events = {{{qrvbuild::BeepAction(m_builder.Version())},
                                qrvbuild::eventkind::kDrop,
                                qrvbuild::DropTriggerRecord({1, NotingHotSpot::kKind, 1})}};
    AddNotingHotSpot(page, 3, target);
    AddPage(2);
    ObjectApp& app = Show();
    DragBy(1, 110, 0);
    Pointer(1, kLeftUp, 130, 30);
    // Long enough to show a glide: after 200 of 1000 an object going home would have come back 22
    // of its 110 pixels.
    Run(200);
    EXPECT_EQ(m_harness.LogLinesOf("beep").size(), 1u) << "the target's drop trigger fired";
    EXPECT_EQ(Bounds(1), QRVRect(120, 20, 150, 50)) << "it stays where it was dropped";
    EXPECT_FALSE(Object<QRVHotSpot>(1).CanBeDragged());
    DragBy(1, -110, 0);
    EXPECT_EQ(Bounds(1), QRVRect(120, 20, 150, 50)) << "a dropped object is not dragged again";
    Pointer(1, kLeftUp, 20, 30);
    ASSERT_EQ(app.Goto(2), 1);
    ASSERT_EQ(app.Goto(1), 1);
    EXPECT_EQ(Bounds(1), QRVRect(10, 20, 40, 50));
    EXPECT_TRUE(Object<QRVHotSpot>(1).CanBeDragged()) << "entering the page again forgets the drop";
}

// Kept as stored publications have it: a draggable drop target without lists takes itself.
TEST_F(DragTest, ADraggableTargetWithoutListsTakesItselfAndNeverGoesHome) {
    // One object plays both parts: it is dropped where it lies itself, and with no lists to forbid
    // it, it counts as its own target.
    qrvbuild::HotSpotFields both = Draggable();
    both.graphical.dropTarget = 1;
    both.graphical.events = {{{qrvbuild::BeepAction(m_builder.Version())},
                              qrvbuild::eventkind::kDrop,
                              qrvbuild::DropTriggerRecord({1, NotingHotSpot::kKind, 1})}};
    AddNotingHotSpot(AddPage(1), 1, both);
    Show();
    DragBy(1, 30, -10);
    Pointer(1, kLeftUp, 50, 20);
    Run(1200);
    EXPECT_EQ(Bounds(1), QRVRect(40, 10, 70, 40));
    EXPECT_EQ(m_harness.LogLinesOf("beep").size(), 1u);
}

// A release that never reached the window: the next move sees the button up in the key table.
TEST_F(DragTest, AReleaseOutsideTheWindowEndsTheDragAtTheNextMove) {
    AddNotingHotSpot(AddPage(1), 1, Draggable());
    ObjectApp& app = Show();
    DragBy(1, 30, -10);
    // Only the held state changes and no release is sent, so the hot spot still counts itself as
    // pressed until the move below.
    NotingHotSpot::ButtonsHeld() = false;
    Log().clear();
    Pointer(1, kMove, 60, 20);
    // The pointer is still over the object, which it enters again as a hot spot not pressed.
    EXPECT_EQ(Log(), (Lines{"leave", "enter"}));
    EXPECT_EQ(app.View()->GetCaptureObject(), nullptr);
    Run(1100);
    EXPECT_EQ(Bounds(1), QRVRect(10, 20, 40, 50)) << "released without a taker, it went home";
}

TEST_F(DragTest, RaiseKeepsTheFirstSavedPlaceAndRestoreWithoutARaiseDoesNothing) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    for (int32_t number : {1, 2, 3})
        AddFill(page, number, qrvbuild::GraphicalObjectFields());
    Show();
    QRVRecursiveObjectContainer& parent = *Object(1).GetParent();
    // 20 restores a saved place. Object 2 was never raised and has none, so it stays at index 1.
    SendCode(2, 20);
    EXPECT_EQ(parent.IndexOf(&Object(2)), 1);
    SendCode(1, 19);
    // The second raise finds object 1 already on top at index 2. Saving again would overwrite its
    // place 0, and the restore would leave it at 2.
    SendCode(1, 19);
    EXPECT_EQ(parent.IndexOf(&Object(1)), 2);
    EXPECT_EQ(Object(1).GetSavedOrderIndex(), 0);
    SendCode(1, 20);
    EXPECT_EQ(parent.IndexOf(&Object(1)), 0);
    EXPECT_EQ(Object(1).GetSavedOrderIndex(), -1);
}

} // namespace
} // namespace objecttest
