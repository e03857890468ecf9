// Page objects responding to what happens on their page: their events read with them, bound to the page
// instance they enter, fired by the media notices broadcast to every shown object, and the variable
// change announcement reaching every shown object.
#include "PageTestSupport.h"

#include "events/QRVActionKinds.h"
#include "events/QRVNoticeActions.h"
#include "model/QRVVariable.h"
#include "model/QRVVariableList.h"
#include "player/QRVPlayerView.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/EventRecords.h"

namespace pagetest {
namespace {

using Lines = std::vector<std::string>;

// The page tests' files carry the builder's default version.
constexpr uint32_t kFileVersion = 0x04000000;
constexpr uint32_t kReaction = 777;

// A page object (1,93) with events; notes every action it is left with after the object tree's own
// handling, and the name that a variable change carries.
class EventfulProbe : public QRVObject {
public:
    static constexpr int16_t kKind = 93;
    EventfulProbe(uint32_t classWord, int32_t number) : QRVObject(classWord, number) {}
    QRVObject* Clone() const override { return new EventfulProbe(*this); }
    QRVObjectProperties* GetProperties() override { return &m_properties; }
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override {
        if (QRVObject::HandleAction(action, context))
            return true;
        std::string line =
            "action " + std::to_string(action.GetActionCode()) + " " + std::to_string(GetCode().m_Number);
        if (auto* changed = dynamic_cast<QRVVariableChangedAction*>(&action))
            line += std::string(" ") + changed->m_name.GetBuffer();
        Log().push_back(line);
        return true;
    }
    const QRVEventList& Events() const { return m_properties.m_Events; }

private:
    QRVObjectObjectProperties m_properties;
};

const QRVClassRegistration eventfulRegistration(1, EventfulProbe::kKind, QRVCreateObject<EventfulProbe>);

QRVObjectCode ProbeCode(int32_t number) {
    return QRVObjectCode(1, EventfulProbe::kKind, number);
}

// A view that is not on screen, as the printer's is.
class OffScreenView : public RecordingView {
public:
    explicit OffScreenView(int32_t number) : RecordingView(number) {}
    bool IsScreenView() const override { return false; }
};

class ObjectApp : public PageApp {
public:
    int Goto(int32_t number) {
        QRVPlayerGotoPageAction action;
        action.m_gotoPageCode = QRVObjectCode(0, 4, number);
        return GotoPage(action);
    }
    int RequestExit(QRVObjectAction&) override { return 1; }
};

class ObjectEventsTest : public PageTest {
protected:
    // An object whose events each post the reaction action to the object itself, mapped from the
    // synchronization triggers {sync code, source}; the answered folder takes the object's children.
    struct Reaction {
        uint32_t syncCode;
        int32_t sourceNumber;
        // Empty: the event has no condition; else the variable "done" must equal this when it is due.
        std::string doneEquals;
    };
    static qrvbuild::FolderBuilder& AddEventful(qrvbuild::FolderBuilder& owner, int32_t number,
                                                const std::vector<Reaction>& reactions) {
        qrvbuild::FolderBuilder& object =
            owner.Record(1, EventfulProbe::kKind, number, qrvbuild::FieldWriter());
        qrvbuild::FolderBuilder& list = qrvbuild::AddEventList(object);
        for (size_t index = 0; index < reactions.size(); ++index) {
            qrvbuild::ActionHeader header;
            header.target = {1, EventfulProbe::kKind, number};
            header.code = kReaction + static_cast<uint32_t>(index);
            qrvbuild::FolderBuilder& event = qrvbuild::AddEvent(list);
            qrvbuild::AddEventEntry(event, qrvbuild::eventkind::kAction,
                                    qrvbuild::ActionBase(header, kFileVersion));
            if (!reactions[index].doneEquals.empty())
                qrvbuild::AddEventEntry(
                    event, qrvbuild::eventkind::kCondition,
                    qrvbuild::ConditionRecord(2, 0, "done", reactions[index].doneEquals, kFileVersion));
        }
        qrvbuild::FolderBuilder& map = qrvbuild::AddEventMap(object);
        std::vector<uint16_t> indexes;
        for (size_t index = 0; index < reactions.size(); ++index) {
            qrvbuild::AddTrigger(
                map, qrvbuild::eventkind::kSynchronization,
                qrvbuild::SynchronizationTriggerRecord(
                    reactions[index].syncCode, {1, EventfulProbe::kKind, reactions[index].sourceNumber}));
            indexes.push_back(static_cast<uint16_t>(index));
        }
        qrvbuild::AddEventIndexes(map, indexes);
        return object;
    }

    ObjectApp& PlayObjects() {
        m_path = (m_directory / "objects.qrv").string();
        EXPECT_TRUE(m_builder.WriteFile(m_path));
        m_objects = std::make_unique<ObjectApp>();
        EXPECT_TRUE(m_objects->Load(m_path));
        return *m_objects;
    }
    EventfulProbe& Probe(QRVRecursiveObjectContainer& instance, int32_t number) {
        QRVObject* found = nullptr;
        instance.ForEachObject([&](QRVObject& object) {
            if (object.GetCode() == ProbeCode(number))
                found = &object;
        });
        EXPECT_NE(found, nullptr) << "object " << number;
        return *dynamic_cast<EventfulProbe*>(found);
    }
    void SetVariable(const char* name, const char* value) {
        m_objects->GetVariableList()->FindOrCreate(name)->SetText(value);
    }

    std::unique_ptr<ObjectApp> m_objects;
};

// Object 11 is the medium; 12 reacts to its end only once "done" is "yes", and its child 13 reacts to
// its start and to its end.
TEST_F(ObjectEventsTest, MediaNoticesReachEveryShownObjectAndFireTheEventsOfTheMatchingTriggers) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    AddEventful(page, 11, {});
    qrvbuild::FolderBuilder& reacting = AddEventful(page, 12, {{701, 11, "yes"}, {701, 99, ""}});
    AddEventful(reacting, 13, {{700, 11, ""}, {701, 11, ""}});
    ObjectApp& app = PlayObjects();
    ASSERT_EQ(app.Goto(1), 1);
    QRVPage& shown = *app.Page(1);
    EventfulProbe& medium = Probe(shown, 11);
    ASSERT_EQ(Probe(shown, 12).Events().GetCount(), 2) << "the events are read with the object";

    Log().clear();
    medium.PostSyncStarted();
    app.Tick();
    EXPECT_EQ(Log(), (Lines{"action 777 13"}));

    // The condition holds the action back when it falls due; a change of the variable lets the next one
    // through.
    Log().clear();
    medium.PostSyncEnded();
    app.Tick();
    EXPECT_EQ(Log(), (Lines{"action 778 13"}));
    SetVariable("done", "yes");
    Log().clear();
    medium.PostSyncEnded();
    app.Tick();
    EXPECT_EQ(Log(), (Lines{"action 777 12", "action 778 13"}));

    // A notice with these codes that names no medium is taken and fires nothing.
    Log().clear();
    QRVObjectAction plain;
    plain.SetTarget(ProbeCode(12));
    plain.SetActionCode(701);
    EXPECT_EQ(app.BroadcastAction(plain), 1);
    app.Tick();
    EXPECT_TRUE(Log().empty());
}

TEST_F(ObjectEventsTest, EveryVariableChangeIsAnnouncedToEveryShownObjectWithTheVariablesName) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    AddEventful(page, 11, {});
    AddEventful(AddEventful(page, 12, {}), 13, {});
    ObjectApp& app = PlayObjects();
    SetVariable("before", "1");
    EXPECT_TRUE(Log().empty()) << "no page is shown yet";

    ASSERT_EQ(app.Goto(1), 1);
    Log().clear();
    SetVariable("Score", "3");
    SetVariable("Score", "3");
    EXPECT_EQ(Log(), (Lines{"action 803 11 Score", "action 803 12 Score", "action 803 13 Score",
                            "action 803 11 Score", "action 803 12 Score", "action 803 13 Score"}));
}

// The base instance on screen and a copy in a view that is off screen: each object's actions carry the
// codes of its own instance, and a medium off screen announces nothing.
TEST_F(ObjectEventsTest, EventsAreBoundToTheInstanceTheyEnterAndOffScreenMediaStayQuiet) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    AddEventful(page, 11, {});
    AddEventful(page, 12, {{701, 11, ""}});
    ObjectApp& app = PlayObjects();
    ASSERT_EQ(app.Goto(1), 1);
    QRVPage& shown = *app.Page(1);
    OffScreenView printer(7);
    ASSERT_EQ(shown.ShowInView(printer, false), 1);
    ASSERT_NE(printer.m_shown, nullptr);
    ASSERT_TRUE(printer.m_shown->IsCopy());

    const QRVObjectAction* onScreen = Probe(shown, 12).Events().GetAt(0)->GetActionList()->GetAction(0);
    const QRVObjectAction* copied =
        Probe(*printer.m_shown, 12).Events().GetAt(0)->GetActionList()->GetAction(0);
    EXPECT_EQ(onScreen->GetViewCode(), shown.GetViewCode());
    EXPECT_EQ(onScreen->GetPageCode(), QRVObjectCode(0, 4, 1));
    EXPECT_EQ(copied->GetViewCode(), QRVObjectCode(0, 3, 7));
    EXPECT_EQ(copied->GetPageCode(), QRVObjectCode(0, 4, 1));

    Log().clear();
    Probe(*printer.m_shown, 11).PostSyncEnded();
    app.Tick();
    EXPECT_TRUE(Log().empty());

    // Once its view lets the page go, the medium has no view and announces nothing either.
    EventfulProbe& medium = Probe(shown, 11);
    EXPECT_EQ(shown.ReleaseFromView(*shown.GetView()), 1);
    medium.PostSyncEnded();
    app.Tick();
    EXPECT_TRUE(Log().empty());
}

} // namespace
} // namespace pagetest
