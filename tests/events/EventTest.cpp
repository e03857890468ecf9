/*
 * Reads event lists and event maps from built files and checks which actions are posted when a
 * trigger fires. A map entry ties a trigger to an index into the event list; Fire runs the events
 * of the matching entries in map order, and each event posts clones of its actions with its
 * condition to the recording application. That application must therefore exist before anything is
 * fired. Events and triggers are handed over as raw pointers to the containers that keep them.
 */
#include "RecordingApp.h"
#include "qrvfile/BuiltFile.h"

#include "events/QRVActionKinds.h"
#include "events/QRVEvent.h"
#include "events/QRVEventList.h"
#include "events/QRVEventMap.h"
#include "support/builder/EventRecords.h"

#include <memory>
#include <vector>

using namespace qrvbuild;

namespace {

// Used for the file and for the records alike, which have to agree on the layout. It is above
// 0x4000002, so conditions store their flags.
constexpr uint32_t kVersion = 0x4000003;

// Holds the base fields only. Callers append the fields of other kinds to it, as the goto page and
// launch entries do.
FieldWriter Command(uint32_t code) {
    ActionHeader header;
    header.target = {0, 0, 1};
    header.code = code;
    return ActionBase(header, kVersion);
}

// The codes of the posted actions, in posting order.
std::vector<uint32_t> PostedCodes(const RecordingApp& app) {
    std::vector<uint32_t> codes;
    for (const RecordingApp::Posted& posted : app.m_posted) {
        codes.push_back(posted.action->GetActionCode());
    }
    return codes;
}

// An event that posts one command with the given code.
QRVEvent* EventPosting(uint32_t code) {
    // The caller takes over the event and passes it on to a list; the action belongs to the event
    // once appended.
    auto* event = new QRVEvent();
    auto* action = new QRVObjectAction();
    action->SetActionCode(code);
    event->AppendAction(0, action);
    return event;
}

class EventReadTest : public BuiltFileTest {
protected:
    // Reads the event list and the event map stored in the root folder.
    void Read(const PublicationBuilder& builder) {
        // Opening and stepping into the root come first, since both reads start there. The map is
        // read straight after the list with no repositioning in between.
        m_file = Open(builder);
        OpenTopLevel(*m_file, 0);
        m_listRead = m_events.Read(*m_file);
        m_map.Read(*m_file);
    }

    std::unique_ptr<QRVCompiledFile> m_file;
    QRVEventList m_events;
    QRVEventMap m_map;
    bool m_listRead = false;
};

} // namespace

// Walks through an event folder of mixed entries: actions are collected in order, the first
// condition wins, and whatever cannot be used leaves the rest intact.
TEST_F(EventReadTest, ActionsConditionsAndDelays) {
    PublicationBuilder builder(kVersion);
    FolderBuilder& list = AddEventList(builder.Root());
    FolderBuilder& first = AddEvent(list);
    AddEventEntry(first, eventkind::kAction, Command(100));
    AddEventEntry(first, eventkind::kCondition, ConditionRecord(2, 0, "a", "1", kVersion));
    FieldWriter gotoPage = Command(101);
    GotoPageFields(gotoPage, {0, 3, 1}, {0, 4, 2});
    AddEventEntry(first, eventkind::kGotoPage, gotoPage);
    AddEventEntry(first, eventkind::kCondition, ConditionRecord(3, 0, "b", "2", kVersion));
    // A class that is not registered, and the key that marks an empty entry: passed over, not counted.
    first.NamedClass(3, 6).Data(FieldWriter().U32(1));
    first.Named({0xFF, 0xFF, 0xFF, 0xFF}).Data(FieldWriter().U32(1));
    // A launch action that ends in its strings is dropped and counted; the others stay.
    AddEventEntry(first, eventkind::kLaunch, Command(1000).String("only"));
    AddEventEntry(first, eventkind::kAction, Command(103));
    // The delays are matched to actions, not to entries: the condition between the first two takes
    // none, so the goto page action gets 10. The third action has no stored delay and gets 0.
    AddDelays(first, {5, 10});
    // An event without entries still takes a place in the list, as map indexes count on its
    // position; its action list stays null.
    AddEvent(list);
    AddEventMap(builder.Root());
    Read(builder);

    EXPECT_TRUE(m_listRead);
    ASSERT_EQ(m_events.GetCount(), 2);
    const QRVEvent* event = m_events.GetAt(0);
    ASSERT_NE(event->GetActionList(), nullptr);
    const QRVActionList& actions = *event->GetActionList();
    ASSERT_EQ(actions.GetCount(), 3);
    EXPECT_EQ(actions.GetAction(0)->GetActionCode(), 100u);
    EXPECT_NE(dynamic_cast<QRVPlayerGotoPageAction*>(actions.GetAction(1)), nullptr);
    EXPECT_EQ(actions.GetAction(2)->GetActionCode(), 103u);
    EXPECT_EQ(actions.GetDelay(0), 5u);
    EXPECT_EQ(actions.GetDelay(1), 10u);
    EXPECT_EQ(actions.GetDelay(2), 0u);
    ASSERT_NE(event->GetCondition(), nullptr);
    EXPECT_STREQ(event->GetCondition()->m_name.GetBuffer(), "a");
    // Only the launch action counts as unreadable. The unregistered class and the empty entry are
    // skipped without a trace.
    EXPECT_EQ(m_file->GetUnreadableRecordCount(), 1u);
    EXPECT_EQ(m_events.GetAt(1)->GetActionList(), nullptr);
}

TEST_F(EventReadTest, MapIndexesAndFiringInMapOrder) {
    PublicationBuilder builder(kVersion);
    FolderBuilder& list = AddEventList(builder.Root());
    // Event n posts code 500 + n, so the posted codes tell which events ran.
    for (uint32_t code : {500u, 501u, 502u}) {
        AddEventEntry(AddEvent(list), eventkind::kAction, Command(code));
    }
    FolderBuilder& map = AddEventMap(builder.Root());
    AddTrigger(map, eventkind::kMouse, MouseTriggerRecord(1));
    // A trigger cut short is dropped and counted; its index is not read for it.
    AddTrigger(map, eventkind::kDrop, FieldWriter().U16(1));
    AddTrigger(map, eventkind::kMouse, MouseTriggerRecord(1));
    AddTrigger(map, eventkind::kKeyboard, KeyboardTriggerRecord('a'));
    AddTrigger(map, eventkind::kAutoStart, FieldWriter());
    // Only three indexes: the auto-start entry has none.
    AddEventIndexes(map, {0, 2, 1});
    Read(builder);

    ASSERT_EQ(m_map.GetCount(), 4);
    EXPECT_EQ(m_file->GetUnreadableRecordCount(), 1u);
    // The indexes 0, 2, 1 go to the two mouse entries and the keyboard entry. Had the dropped
    // trigger used one up, the second mouse entry would have got 1.
    EXPECT_EQ(m_map.GetAt(3)->m_eventIndex, QRVEventMap::kNoEvent);
    EXPECT_EQ(m_map.FindEvent(QRVMouseTrigger(1), 0), 0);
    // The second argument is the map position to start from: from 1 the search finds the second
    // mouse entry, from 2 there is none left.
    EXPECT_EQ(m_map.FindEvent(QRVMouseTrigger(1), 1), 2);
    EXPECT_EQ(m_map.FindEvent(QRVMouseTrigger(1), 2), QRVEventMap::kNoEvent);

    RecordingApp app;
    // Fire answers the number of events it ran, here 0 and 2.
    EXPECT_EQ(m_map.Fire(QRVMouseTrigger(1), m_events), 2);
    EXPECT_EQ(m_map.Fire(QRVKeyboardTrigger('A'), m_events), 1);
    // The auto-start entry matches but names no event, so it counts as little as the unmatched
    // button in the next line.
    EXPECT_EQ(m_map.Fire(QRVAutoStartTrigger(), m_events), 0);
    EXPECT_EQ(m_map.Fire(QRVMouseTrigger(2), m_events), 0);
    EXPECT_EQ(PostedCodes(app), (std::vector<uint32_t>{500, 502, 501}));
}

TEST_F(EventReadTest, OwnerWithoutListFolderAnswersFalse) {
    PublicationBuilder builder(kVersion);
    // Gives the root some content, but no folder holding an event list.
    builder.Root().Data(FieldWriter().U32(0));
    m_file = Open(builder);
    OpenTopLevel(*m_file, 0);
    EXPECT_FALSE(m_events.Read(*m_file));
    EXPECT_EQ(m_events.GetCount(), 0);
}

TEST(EventFiringTest, EntriesNamingNoEventArePassedOverAndLaterOnesStillFire) {
    QRVEventList events;
    events.Append(EventPosting(600));
    events.Append(EventPosting(601));
    QRVEventMap map;
    // Two events exist, so only 1 and 0 are usable. 2 is the first index past the end, and 0x8000
    // would turn negative if taken as a signed 16-bit number. The casts give the list one element
    // type.
    for (uint16_t index :
         {uint16_t(0xFFFF), uint16_t(1), uint16_t(0x8000), uint16_t(0xFFFE), uint16_t(2), uint16_t(0)}) {
        map.Append(new QRVMouseTrigger(1), index);
    }
    RecordingApp app;
    EXPECT_EQ(map.Fire(QRVMouseTrigger(1), events), 2);
    EXPECT_EQ(PostedCodes(app), (std::vector<uint32_t>{601, 600}));
}

TEST(EventFiringTest, ConditionTravelsWithEveryActionAndIsTestedLater) {
    RecordingApp app;
    QRVEvent event;
    for (uint32_t delay : {0u, 0u, 500u}) {
        event.AppendAction(delay, new QRVObjectAction());
    }
    auto* condition = new QRVEventCondition();
    condition->m_operator = QRVEventCondition::kEqual;
    condition->m_name = "ready";
    condition->m_value = "yes";
    event.SetCondition(condition);
    app.Set("ready", "no");
    // The condition is false at this point, yet all three actions are posted: Run hands the
    // condition along and does not test it.
    event.Run();
    ASSERT_EQ(app.m_posted.size(), 3u);
    EXPECT_EQ(app.m_posted[2].delay, 500u);
    // False when the event ran, true by the time the actions fall due.
    app.Set("ready", "yes");
    for (const RecordingApp::Posted& posted : app.m_posted) {
        // Each action brings its own condition, so the one due after 500 is judged by the value
        // the variable has then.
        ASSERT_NE(posted.condition, nullptr);
        EXPECT_TRUE(posted.condition->Evaluate());
    }
}

TEST(EventFiringTest, EventWithoutActionsPostsNothing) {
    RecordingApp app;
    QRVEvent event;
    event.SetCondition(new QRVEventCondition());
    // The event has a condition but never received an action, so Run must cope without an action
    // list.
    event.Run();
    EXPECT_TRUE(app.m_posted.empty());
}

TEST(EventCopyTest, CopiesCloneEventsTriggersAndBindings) {
    QRVEventList events;
    events.Append(EventPosting(700));
    events.GetAt(0)->SetCondition(new QRVEventCondition());
    QRVEventMap map;
    map.Append(new QRVKeyboardTrigger('x'), 0);

    QRVEventList eventsCopy;
    // Filled beforehand to show that CopyFrom replaces the contents: the count below is 1, not 2.
    eventsCopy.Append(EventPosting(1));
    eventsCopy.CopyFrom(events);
    QRVEventMap mapCopy;
    mapCopy.CopyFrom(map);
    ASSERT_EQ(eventsCopy.GetCount(), 1);
    ASSERT_EQ(mapCopy.GetCount(), 1);
    EXPECT_NE(eventsCopy.GetAt(0), events.GetAt(0));
    EXPECT_NE(eventsCopy.GetAt(0)->GetCondition(), events.GetAt(0)->GetCondition());
    EXPECT_NE(mapCopy.GetAt(0)->m_trigger.get(), map.GetAt(0)->m_trigger.get());

    // Binding the copy must leave the source alone, whose action still has no page. This is what
    // lets one stored list serve several places.
    eventsCopy.Bind(QRVObjectCode(0, 3, 2), QRVObjectCode(0, 4, 5));
    EXPECT_EQ(eventsCopy.GetAt(0)->GetActionList()->GetAction(0)->GetPageCode(), QRVObjectCode(0, 4, 5));
    EXPECT_EQ(events.GetAt(0)->GetActionList()->GetAction(0)->GetPageCode(), QRVObjectCode::None());

    RecordingApp app;
    // The copied entry still holds index 0, which now leads to the copied event, so the posted
    // action carries the view just bound.
    EXPECT_EQ(mapCopy.Fire(QRVKeyboardTrigger('X'), eventsCopy), 1);
    ASSERT_EQ(app.m_posted.size(), 1u);
    EXPECT_EQ(app.m_posted[0].action->GetViewCode(), QRVObjectCode(0, 3, 2));
}
