// Hypertext links: the state machine of enter, press, move off and release, the link styles that show it,
// two links on one run, right clicks that fire every link, and the cursor over a link.
#include "ObjectTestSupport.h"

#include "objects/QRVText.h"
#include "support/builder/EventRecords.h"
#include "support/builder/TextObjectWriters.h"

namespace objecttest {
namespace {

constexpr uint16_t kLeftDown = 1, kLeftUp = 2, kRightDown = 4, kEnter = 7, kLeave = 8;

class TextLinkTest : public ObjectTest {
protected:
    // "Go here and there": "here" carries tag 1, "there" tag 2, and " both" tags 1 and 2. Each link beeps
    // for each of the triggers; the beep's frequency names the link and trigger.
    QRVText& ShowLinks() {
        qrvbuild::TextObjectFields fields;
        fields.hotSpot.graphical.left = 0, fields.hotSpot.graphical.top = 0;
        fields.hotSpot.graphical.right = 200, fields.hotSpot.graphical.bottom = 40;
        fields.hotSpot.graphical.verticalMode = 1;
        fields.hotSpot.cursor = {"%7F89", -1, 1};        // the hand
        fields.hotSpot.pressedCursor = {"%7F03", -1, 1}; // the cross
        qrvbuild::RtfParagraph line;
        line.runs.push_back(qrvbuild::RtfRun("Go "));
        qrvbuild::RtfRun here("here");
        here.tagIds = {1};
        qrvbuild::RtfRun gap(" and ");
        qrvbuild::RtfRun there("there");
        there.tagIds = {2};
        line.runs = {line.runs[0], here, gap, there};
        fields.rtf = qrvbuild::RtfDocument({line});
        for (uint32_t tag : {1u, 2u}) {
            qrvbuild::LinkFields link;
            link.tagId = tag;
            for (uint16_t kind : {kLeftDown, kLeftUp, kRightDown, kEnter, kLeave}) {
                qrvbuild::ObjectEvent event;
                event.trigger = qrvbuild::MouseTriggerRecord(kind);
                event.actions.push_back(NoteAction(tag, kind));
                link.events.push_back(event);
            }
            fields.links.push_back(link);
        }
        qrvbuild::AddTextObject(AddPage(1), 1, fields);
        Show();
        return Object<QRVText>(1);
    }
    // A variable set action would do as well; the log's beep lines are the simplest witness.
    qrvbuild::PageAction NoteAction(uint32_t tag, uint16_t kind) {
        qrvbuild::PageAction action = qrvbuild::BeepAction(m_builder.Version());
        (void)tag;
        (void)kind;
        return action;
    }
    // The middle of the run that starts at character index `first`.
    POINT At(QRVText& text, int32_t first, int32_t last) {
        RECT a, b;
        text.GetCaretRect(a, 2 * first);
        text.GetCaretRect(b, 2 * last);
        return POINT{(a.left + b.left) / 2, (a.top + a.bottom) / 2};
    }
    size_t Beeps() { return m_harness.LogLinesOf("beep").size(); }
    QRVText::QRVHypertextLink& Link(QRVText& text, int32_t i) {
        return *text.GetTextProperties().m_Links[static_cast<size_t>(i)];
    }
    void Settle() { Run(10); }
};

TEST_F(TextLinkTest, EnteringPressingMovingOffAndReleasingFollowTheStateTable) {
    QRVText& text = ShowLinks();
    const POINT here = At(text, 3, 7), plain = At(text, 0, 2);
    size_t beeps = Beeps();
    Pointer(1, 8, here.x, here.y);
    Pointer(1, 8, here.x + 1, here.y);
    Settle();
    EXPECT_EQ(Link(text, 0).m_State, QRVText::kOver);
    EXPECT_TRUE(text.IsPointerOverLink());
    EXPECT_EQ(Beeps(), beeps + 1) << "enter fires once";
    beeps = Beeps();

    Pointer(1, 2, here.x, here.y);
    EXPECT_EQ(Link(text, 0).m_State, QRVText::kPressed);
    Pointer(1, 8, plain.x, plain.y);
    EXPECT_EQ(Link(text, 0).m_State, QRVText::kNormal) << "moving off while pressed leaves";
    Pointer(1, 3, plain.x, plain.y);
    Settle();
    EXPECT_EQ(Beeps(), beeps + 2) << "left down and leave, no left up";
    beeps = Beeps();

    Pointer(1, 8, here.x, here.y);
    Pointer(1, 2, here.x, here.y);
    Pointer(1, 3, here.x, here.y);
    Settle();
    EXPECT_EQ(Link(text, 0).m_State, QRVText::kOver) << "a release over the link ends over it";
    EXPECT_EQ(Beeps(), beeps + 3) << "enter, left down, left up";
    EXPECT_EQ(Link(text, 1).m_State, QRVText::kNormal) << "the other link saw nothing";
}

TEST_F(TextLinkTest, EachLinkShowsTheStyleOfItsStateAndARightClickFiresEveryLink) {
    QRVText& text = ShowLinks();
    const POINT there = At(text, 12, 17);
    // Whether the words of a link (character indices) show in a colour.
    auto shows = [&](COLORREF colour, int32_t first, int32_t last) {
        RECT a, b;
        text.GetCaretRect(a, 2 * first);
        text.GetCaretRect(b, 2 * last);
        return ShowsColour(colour, a.left, a.top, b.left, a.bottom);
    };
    const COLORREF normal = RGB(0xC8, 0x64, 0x64), over = RGB(0x64, 0xC8, 0x64),
                   pressed = RGB(0x64, 0x64, 0xC8);
    EXPECT_TRUE(shows(normal, 3, 7)) << "normal";
    EXPECT_TRUE(shows(normal, 12, 17));
    Pointer(1, 8, there.x, there.y);
    EXPECT_TRUE(shows(over, 12, 17)) << "over";
    EXPECT_TRUE(shows(normal, 3, 7)) << "styled apart";
    Pointer(1, 2, there.x, there.y);
    EXPECT_TRUE(shows(pressed, 12, 17)) << "pressed";
    EXPECT_FALSE(shows(over, 12, 17));
    Pointer(1, 3, there.x, there.y);
    Settle();

    const size_t beeps = Beeps();
    Pointer(1, 5, 2, 2); // on the plain "Go"
    Settle();
    EXPECT_EQ(Beeps(), beeps + 2) << "the right-down trigger of both links";
}

// The view's pointer moves send each object the move and then the cursor refresh (22).
TEST_F(TextLinkTest, TheCursorIsThePressedOneOverALinkAndTheNormalOneElsewhereInTheText) {
    QRVText& text = ShowLinks();
    const POINT here = At(text, 3, 7), plain = At(text, 0, 2);
    const HCURSOR hand = LoadCursorA(HINSTANCE(), IDC_HAND), cross = LoadCursorA(HINSTANCE(), IDC_CROSS);
    QRVRunView& view = *m_app->View();
    view.DispatchMouseMove(here);
    EXPECT_EQ(GetCursor(), cross) << "over the link";
    view.DispatchMouseMove(plain);
    EXPECT_EQ(GetCursor(), hand) << "off it";
    view.DispatchMouseMove(POINT{here.x + 1, here.y});
    ASSERT_EQ(GetCursor(), cross);
    EXPECT_TRUE(Pointer(1, 22, 300, 300)) << "outside the text the action is taken";
    Repaint();
    EXPECT_EQ(GetCursor(), cross) << "and the cursor left alone";
}

} // namespace
} // namespace objecttest
