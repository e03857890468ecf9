// The update controller: priorities, due times on the wrapping clock, and removals during a run.
#include "player/QRVUpdateController.h"
#include "player/QRVUpdateTarget.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A target that notes its ticks in a shared journal and runs what the test gives it inside the tick.
class JournalTarget : public QRVUpdateTarget {
public:
    // The base class registers the target with the controller, so it is due in the next run
    // without a call to Schedule. The journal is held by reference and must outlive the target.
    JournalTarget(QRVUpdateController& controller, std::vector<std::string>& journal, std::string name)
        : QRVUpdateTarget(&controller), m_Journal(journal), m_Name(std::move(name)) {}

    // The callback comes last because it may delete this very target or throw. By then the name is
    // logged and the next due time handed out, and no member is touched afterwards.
    void Tick(DWORD& nextDue) override {
        m_Journal.push_back(m_Name);
        nextDue = m_NextDue;
        if (m_DuringTick)
            m_DuringTick();
    }

    // By default a target ticks once and then waits until it is scheduled again.
    DWORD m_NextDue = kNoFurtherTick;
    std::function<void()> m_DuringTick;

private:
    std::vector<std::string>& m_Journal;
    std::string m_Name;
};

class QRVUpdateControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<JournalTarget> MakeTarget(const std::string& name) {
        return std::make_unique<JournalTarget>(m_Controller, m_Journal, name);
    }

    // Declared first, so the harness with its clock exists before the controller and goes after
    // it.
    KHeadlessHarness m_Harness;
    QRVUpdateController m_Controller;
    std::vector<std::string> m_Journal;
};

// All four targets start with priority 10. Lowering b to 3 puts it behind c, although it was made
// earlier.
TEST_F(QRVUpdateControllerTest, HigherPrioritiesTickFirstAndEqualOnesInSchedulingOrder) {
    auto a = MakeTarget("a");
    auto b = MakeTarget("b");
    auto c = MakeTarget("c");
    auto idle = MakeTarget("priority 0");
    // Scheduling b again changes its entry rather than adding one, so b ticks once.
    m_Controller.Schedule(b.get(), 0, 3);
    m_Controller.Schedule(idle.get(), 0, 0);
    m_Controller.Run();
    // Priority 0 never runs; a and c keep the priority 10 of their construction.
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a", "c", "b"}));
}

// The first run ticks both and takes their next due times, 30 and 500 from now. After 40 only the
// first has come due, and once it asks for no further tick the earliest time left is the 500.
TEST_F(QRVUpdateControllerTest, OnlyDueTargetsTickAndTheEarliestNextDueIsKept) {
    auto now = m_Harness.Now();
    auto soon = MakeTarget("soon");
    auto later = MakeTarget("later");
    soon->m_NextDue = now + 30;
    later->m_NextDue = now + 500;
    m_Controller.Run();
    EXPECT_EQ(m_Controller.GetEarliestDue(), now + 30);
    EXPECT_TRUE(m_Controller.IsAnyDueWithin(now, 400));

    m_Journal.clear();
    soon->m_NextDue = QRVUpdateTarget::kNoFurtherTick;
    m_Harness.Advance(40);
    m_Controller.Run();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"soon"}));
    EXPECT_EQ(m_Controller.GetEarliestDue(), now + 500);

    // Deleting a target unregisters it. The checks follow another run, after which no entry and no
    // due time may remain.
    later.reset();
    soon.reset();
    m_Controller.Run();
    EXPECT_EQ(m_Controller.GetEarliestDue(), QRVUpdateController::kNeverDue);
    EXPECT_FALSE(m_Controller.IsAnyDueWithin(m_Harness.Now(), 400));
    EXPECT_EQ(m_Controller.GetEntryCount(), 0u);
}

// The clock starts 100 before its highest value. One due time falls before the wrap and the other
// becomes 0xFFFFFFFF - 100 + 300 = 199 after it. Compared as plain numbers, 199 would wrongly come
// first.
TEST(QRVUpdateControllerWrapTest, DueTimesAcrossTheClockWrapKeepTheirOrder) {
    KHarnessOptions options;
    options.clockStart = 0xFFFFFFFFu - 100;
    KHeadlessHarness harness(options);
    QRVUpdateController controller;
    std::vector<std::string> journal;
    JournalTarget beforeWrap(controller, journal, "before");
    JournalTarget afterWrap(controller, journal, "after");
    // Uses up the ticks both targets are due from their construction, so that only the times set
    // below count.
    controller.Run();
    journal.clear();

    beforeWrap.ScheduleIn(50);
    afterWrap.ScheduleIn(300);
    EXPECT_EQ(controller.GetEarliestDue(), 0xFFFFFFFFu - 50);
    EXPECT_TRUE(controller.IsAnyDueWithin(harness.Now(), 400));

    // Brings the clock to 0xFFFFFFFF, past the first due time but still before the second.
    harness.Advance(100);
    controller.Run();
    EXPECT_EQ(journal, (std::vector<std::string>{"before"}));
    // The clock wraps to 209, which is past 199, so the second target ticks now.
    harness.Advance(210);
    controller.Run();
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "after"}));
}

// Each target would delete the other. Only the first gets to tick, and the second must be skipped
// although it was due in the same run. The entry left over is that of the first.
TEST_F(QRVUpdateControllerTest, ATargetDeletedInsideATickIsNotTickedAgainAndItsEntryGoes) {
    auto first = MakeTarget("first");
    auto second = MakeTarget("second");
    first->m_DuringTick = [&] { second.reset(); };
    second->m_DuringTick = [&] { first.reset(); };
    m_Controller.Run();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"first"}));
    EXPECT_EQ(m_Controller.GetEntryCount(), 1u);
}

// The walk has to go on to the next target after the current one has vanished in its own tick.
TEST_F(QRVUpdateControllerTest, ATargetThatDeletesItselfLeavesOnlyItsOwnEntry) {
    auto self = MakeTarget("self");
    auto other = MakeTarget("other");
    self->m_DuringTick = [&] { self.reset(); };
    m_Controller.Run();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"self", "other"}));
    EXPECT_EQ(m_Controller.GetEntryCount(), 1u);
}

// Removals wait until the run is over. If they went by address alone, the late removal of the old
// target would take the new one's entry with it.
TEST_F(QRVUpdateControllerTest, ANewTargetAtTheAddressOfOneRemovedInTheSameRunIsKept) {
    // Storage for one target, reused by the next one as a reallocating allocator would.
    alignas(JournalTarget) unsigned char storage[sizeof(JournalTarget)];
    // Placed by hand into the storage, so it has to be destroyed by an explicit destructor call
    // and never with delete.
    auto* old = new (storage) JournalTarget(m_Controller, m_Journal, "old");
    auto trigger = MakeTarget("trigger");
    JournalTarget* reused = nullptr;
    trigger->m_DuringTick = [&] {
        old->~JournalTarget();
        reused = new (storage) JournalTarget(m_Controller, m_Journal, "new");
    };
    // The old target is not due, so the trigger replaces it before the walk reaches it.
    old->m_NextDue = m_Harness.Now() + 1000;
    m_Controller.Schedule(old, m_Harness.Now() + 1000, 10);
    m_Controller.Run();
    ASSERT_NE(reused, nullptr);
    // The new target ticks in this same run, because it is due from its construction.
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"trigger", "new"}));
    EXPECT_EQ(m_Controller.GetEntryCount(), 2u);
    m_Journal.clear();
    // A tick after rescheduling shows that the entry is still in working order, not merely
    // counted.
    reused->ScheduleIn(0);
    m_Controller.Run();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"new"}));
    reused->~JournalTarget();
}

// The run catches the exception and goes on. Next due time 0 is handed out before the throw and
// would make the target due again at once, so the empty second journal shows that its entry is
// gone.
TEST_F(QRVUpdateControllerTest, AThrowingTickRemovesItsTargetAndTheOthersStillTick) {
    auto thrower = MakeTarget("thrower");
    auto other = MakeTarget("other");
    thrower->m_DuringTick = [] { throw 1; };
    thrower->m_NextDue = 0;
    m_Controller.Run();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"thrower", "other"}));
    m_Journal.clear();
    m_Controller.Run();
    EXPECT_TRUE(m_Journal.empty());
}

// The new target may tick in the run that made it or in the next one. The test allows both and
// asks only for exactly one tick after two runs.
TEST_F(QRVUpdateControllerTest, ATargetMadeInsideATickTicksNoLaterThanTheNextRun) {
    auto maker = MakeTarget("maker");
    std::unique_ptr<JournalTarget> made;
    maker->m_DuringTick = [&] { made = MakeTarget("made"); };
    m_Controller.Run();
    maker->m_DuringTick = nullptr;
    m_Controller.Run();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::count(m_Journal.begin(), m_Journal.end(), "made"), 1);
}

// The inner run ticks nothing, though the victim is due. If it cleared away removals or marked the
// walk as finished, the outer run would go on over changed entries.
TEST_F(QRVUpdateControllerTest, ARunStartedInsideATickDoesNotEndTheOuterRunEarly) {
    auto nester = MakeTarget("nester");
    auto victim = MakeTarget("victim");
    nester->m_DuringTick = [&] {
        m_Controller.Run();
        // Still inside the outer run: the removal must wait.
        victim.reset();
    };
    m_Controller.Run();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"nester"}));
    EXPECT_EQ(m_Controller.GetEntryCount(), 1u);
}

} // namespace
