// The player at run time: routing by fixed codes and by the registry, the drain of delayed actions with
// their conditions, the timer window inside a modal loop, exit and quit, the internet question.
#include "events/QRVActionKinds.h"
#include "events/QRVEventCondition.h"
#include "events/QRVObjectAction.h"
#include "foundation/QRVException.h"
#include "model/QRVPlayerPublication.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVTimerWindow.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qrvdemo::PublicationRootFields;

// A code is a category, a kind and a number. These three belong together: the receiver below
// answers to kObject within kView and kPage, and a lookup that differs in one of them misses it.
const QRVObjectCode kView(0, 3, 1);
const QRVObjectCode kPage(0, 4, 2);
const QRVObjectCode kObject(1, 2, 7);
// The root writer stores the zero code as the exit page; the test's page seam says whether it exists.
const QRVObjectCode kExitPage = QRVObjectCode::None();

// A page object as the registry sees it: its code and the view and page it was entered in.
class RecordingReceiver : public QRVActionReceiver {
public:
    // Registers from the constructor, so each test creates the application first and the receiver
    // after it. The receiver is then also destroyed first and leaves the registry while the
    // application still exists.
    RecordingReceiver() : QRVActionReceiver(kObject.GetClassWord(), kObject.m_Number) { Register(); }
    void GetViewCode(QRVObjectCode& code) override { code = kView; }
    void GetPageCode(QRVObjectCode& code) override { code = kPage; }
    bool HandleAction(QRVObjectAction& action, QRVActionContext&) override {
        // The code and time are stored before the callback runs, so an action whose callback
        // throws still counts as delivered.
        m_Codes.push_back(action.GetActionCode());
        m_Times.push_back(timeGetTime());
        if (m_OnAction)
            m_OnAction(action);
        return true;
    }

    std::vector<uint32_t> m_Codes;
    std::vector<DWORD> m_Times;
    // Empty by default. Tests set it to post again or to throw from inside a delivery.
    std::function<void(QRVObjectAction&)> m_OnAction;
};

// Builds an action that can be routed to the receiver registered under kView and kPage. The tests
// pass the raw pointer straight to PostDelayedAction and never delete it themselves.
QRVObjectAction* ActionFor(const QRVObjectCode& target, uint32_t code) {
    auto* action = new QRVObjectAction();
    action->SetTarget(target);
    action->SetActionCode(code);
    action->SetViewCode(kView);
    action->SetPageCode(kPage);
    return action;
}

QRVEventCondition* Condition(QRVEventCondition::Operator op) {
    auto* condition = new QRVEventCondition();
    condition->m_operator = op;
    return condition;
}

// The application with its queue and timer window, its publication loaded, and the page seams answered
// by the test.
class RuntimePlayerApp : public QRVPlayerApp {
public:
    RuntimePlayerApp() : QRVPlayerApp(HINSTANCE()) {
        // The queue is made before the window whose ticks drain it.
        CreateEventQueue();
        CreateTimerWindow(HINSTANCE());
    }
    bool Load(const std::string& path) {
        // The path has to be located before the opener and the root loader can work on it, so
        // these three calls keep this order.
        LocatePublication(path.c_str());
        CreateCompiledFileOpener();
        return LoadPublicationRoot();
    }
    // Records the page asked for and reports success without showing anything, so a test can check
    // where an exit went without a real page.
    int GotoPage(QRVPlayerGotoPageAction& action) override {
        m_GotoPages.push_back(action.m_gotoPageCode);
        return 1;
    }
    bool PageExists(const QRVObjectCode& code) override { return code == m_ExistingPage; }
    bool IsPageShownInAnyView(const QRVObjectCode& code) override { return code == m_ShownPage; }

    // Both seams start at a default code, which has to differ from the zero code used as
    // kExitPage. Otherwise a test that leaves them unset would find the exit page existing or
    // already shown.
    QRVObjectCode m_ExistingPage = QRVObjectCode();
    QRVObjectCode m_ShownPage = QRVObjectCode();
    std::vector<QRVObjectCode> m_GotoPages;
};

// Takes one message out of the queue and says whether it was the quit. A true result uses that
// quit up, so a second true in the same test proves that a second quit was posted. Another message
// waiting in front would be removed and give false.
bool QuitIsPending() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT;
}

class QRVPlayerRuntimeTest : public ::testing::Test {
protected:
    std::string WritePublication(const PublicationRootFields& fields) {
        const fs::path directory = fs::path(::testing::TempDir()) / "qrv_player_runtime";
        fs::create_directories(directory);
        qrvbuild::PublicationBuilder builder;
        qrvdemo::AddPublicationRoot(builder, fields);
        // One file per test, so that tests run side by side never share one.
        const char* testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string path = (directory / (std::string(testName) + ".qrv")).string();
        // A failed write is recorded but the path is still returned, because a function with a
        // return value cannot use ASSERT. The ASSERT on Load in the calling test then stops it.
        EXPECT_TRUE(builder.WriteFile(path));
        return path;
    }

    // Runs the drain as the main loop does after a message.
    void TickAt(RuntimePlayerApp& app, DWORD now) {
        // Moves the clock by the difference, so a tick at the current time advances it by 0. The
        // time given must not lie before the clock, since an unsigned difference would turn into a
        // huge step.
        m_Harness.Advance(now - m_Harness.Now());
        app.OnTimerTick(timeGetTime());
    }

    KHeadlessHarness m_Harness;
};

TEST_F(QRVPlayerRuntimeTest, FixedCodesFindThePlayerAndThePublicationAndOtherCodesGoToTheRegistry) {
    RuntimePlayerApp app;
    RecordingReceiver object;
    const QRVObjectCode none = QRVObjectCode::None();
    // Before a publication is loaded, a publication code has no receiver. After the load below,
    // the same kind of code leads to the publication.
    EXPECT_EQ(app.FindReceiver(QRVObjectCode(0, 1, 5), none, none), nullptr);
    ASSERT_TRUE(app.Load(WritePublication(PublicationRootFields())));
    QRVActionReceiver* publication = app.GetPublication();
    // The printer answers its own code.
    QRVActionReceiver* printer = app.FindReceiver(QRVObjectCode(0, 0, 12), none, none);
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(printer->GetCode() == QRVObjectCode(0, 0, 12));

    const struct {
        QRVObjectCode target;
        QRVActionReceiver* receiver;
    } cases[] = {
        {QRVObjectCode(0, 0, 1), &app},
        {QRVObjectCode(0, 0, 4), app.GetScoreManager()},
        // Services that do not exist yet find nothing and never fall through to the registry.
        {QRVObjectCode(0, 0, 2), nullptr},
        {QRVObjectCode(0, 0, 12), printer},
        // Launch and bookmark actions, and any publication code, go to the publication.
        {QRVObjectCode(0, 0, 13), publication},
        {QRVObjectCode(0, 0, 14), publication},
        {QRVObjectCode(0, 1, 77), publication},
        {kObject, &object},
        {QRVObjectCode(1, 2, 8), nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app.FindReceiver(c.target, kView, kPage), c.receiver)
            << c.target.m_Kind << "," << c.target.m_Number;
    // Same object and view but page 3 instead of 2: the page code takes part in the lookup.
    EXPECT_EQ(app.FindReceiver(kObject, kView, QRVObjectCode(0, 4, 3)), nullptr);
}

TEST_F(QRVPlayerRuntimeTest, ThePlayerTakesItsOwnCodesOnly) {
    RuntimePlayerApp app;
    QRVObjectAction action;
    action.SetTarget(QRVObjectCode(0, 0, 1));
    action.SetActionCode(100);
    // RouteAction gives 1 when the receiver took the action. The single beep in the log shows that
    // the player really carried it out.
    EXPECT_EQ(app.RouteAction(action), 1);
    EXPECT_EQ(m_Harness.LogLinesOf("beep").size(), 1u);
    // 104 closes a view and is the view's to take.
    action.SetActionCode(104);
    EXPECT_EQ(app.RouteAction(action), 0);
    // No receiver is registered as number 99, so the result is 0 here because nobody was found,
    // not because a receiver declined.
    action.SetTarget(QRVObjectCode(1, 2, 99));
    EXPECT_EQ(app.RouteAction(action), 0);
}

TEST_F(QRVPlayerRuntimeTest, DelayedActionsComeDueOnTheGridAndTheirConditionsAreTestedThen) {
    RuntimePlayerApp app;
    RecordingReceiver object;
    // Sets the clock to exactly 1000 so that the due times below are easy to read.
    m_Harness.Advance(1000 - m_Harness.Now());
    // Posted in another order than they come due. Action 4 is due at 1000, action 3 by 1100 and
    // action 1 not before 1101, so delivery follows the due time and not the order of posting.
    // Action 2 has the same delay as action 3 but a condition that fails.
    app.PostDelayedAction(111, ActionFor(kObject, 1), nullptr);
    app.PostDelayedAction(110, ActionFor(kObject, 2), Condition(QRVEventCondition::kNever));
    app.PostDelayedAction(110, ActionFor(kObject, 3), Condition(QRVEventCondition::kAlways));
    app.PostDelayedAction(0, ActionFor(kObject, 4), nullptr);

    TickAt(app, 1000);
    EXPECT_EQ(object.m_Codes, (std::vector<uint32_t>{4}));
    TickAt(app, 1100);
    EXPECT_EQ(object.m_Codes, (std::vector<uint32_t>{4, 3}));
    TickAt(app, 1101);
    EXPECT_EQ(object.m_Codes, (std::vector<uint32_t>{4, 3, 1}));
    // The queue is empty although action 2 was never delivered: an action whose condition fails
    // when due is dropped, not kept for a later tick.
    EXPECT_TRUE(app.GetEventQueue()->IsEmpty());
    EXPECT_EQ(app.GetLastTickTime(), 1101u);
}

TEST_F(QRVPlayerRuntimeTest, AnActionThatPostsItselfAgainWhileDueWaitsForTheNextTick) {
    RuntimePlayerApp app;
    RecordingReceiver object;
    object.m_OnAction = [&app](QRVObjectAction& action) {
        // Posts a copy, so the new entry in the queue does not depend on the action being
        // delivered at this moment.
        app.PostDelayedAction(10, action.Clone(), nullptr);
    };
    app.PostDelayedAction(0, ActionFor(kObject, 1), nullptr);
    // On the virtual clock the repost is due at once; the drain still ends.
    app.OnTimerTick(timeGetTime());
    EXPECT_EQ(object.m_Codes.size(), 1u);
    app.OnTimerTick(timeGetTime());
    EXPECT_EQ(object.m_Codes.size(), 2u);
    // The entry left is the copy posted by the second delivery. Each tick takes one out and puts
    // one in, so the count stays at 1.
    EXPECT_EQ(app.GetEventQueue()->GetCount(), 1u);
}

TEST_F(QRVPlayerRuntimeTest, AnExceptionOfAReceiverIsSwallowedAndTheDrainGoesOn) {
    RuntimePlayerApp app;
    RecordingReceiver object;
    object.m_OnAction = [](QRVObjectAction& action) {
        // Thrown as a pointer, so the drain has to catch it as a pointer. Action 2, posted after
        // the failing one and due in the same tick, must still arrive.
        if (action.GetActionCode() == 1)
            throw new QRVWaveErrorException(3);
    };
    app.PostDelayedAction(0, ActionFor(kObject, 1), nullptr);
    app.PostDelayedAction(0, ActionFor(kObject, 2), nullptr);
    app.OnTimerTick(timeGetTime());
    EXPECT_EQ(object.m_Codes, (std::vector<uint32_t>{1, 2}));
}

// Uses a plain TEST with its own harness because the fixture's harness is built without options,
// and this test needs a chosen clock start and a scripted answer.
TEST(QRVPlayerRuntimeModalTest, TheTimerWindowDeliversDueActionsInsideAMessageBox) {
    KHarnessOptions options;
    // The clock begins 151 ms before it wraps to 0, so an action delayed by 300 ms is posted
    // before the wrap and comes due after it.
    options.clockStart = 0xFFFFFFFFu - 150;
    options.script = "1000 answer OK\n";
    KHeadlessHarness harness(options);
    RuntimePlayerApp app;
    RecordingReceiver object;
    const DWORD start = timeGetTime();
    app.PostDelayedAction(300, ActionFor(kObject, 1), nullptr);
    // Blocks until the script answers OK. The test itself calls no tick here, so the delivery has
    // to come from the timer window while the box pumps messages.
    MessageBoxA(nullptr, "Wait", "", MB_OK);
    ASSERT_EQ(object.m_Codes, (std::vector<uint32_t>{1}));
    // Delivered by a 100 ms tick of the timer window soon after its due time, past the clock's wrap.
    const DWORD delivered = object.m_Times[0] - start;
    EXPECT_GE(delivered, QRVEventQ::DueTime(start, 300) - start);
    EXPECT_LT(delivered, 500u);
}

TEST_F(QRVPlayerRuntimeTest, TimerWindowIsAHiddenWindowOfItsClass) {
    RuntimePlayerApp app;
    // A second timer window finds the class registered and still ticks.
    QRVTimerWindow second(&app, HINSTANCE(), HWND());
    char className[64] = {};
    ASSERT_TRUE(second.GetWindow());
    GetClassNameA(second.GetWindow(), className, sizeof className);
    EXPECT_STREQ(className, QRVTimerWindow::kClassName);
    EXPECT_FALSE(IsWindowVisible(second.GetWindow()));
}

TEST_F(QRVPlayerRuntimeTest, ExitShowsTheExitPageAndQuitsAfterTheExitDelay) {
    PublicationRootFields fields;
    fields.flags = QRVPlayerPublication::kExitPage;
    fields.exitDelaySeconds = 5;
    RuntimePlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(fields)));
    // The publication's flag alone is not enough. The page must also exist for the exit to go
    // there.
    app.m_ExistingPage = kExitPage;
    QRVPlayerGotoPageAction exit;
    exit.SetActionCode(QRVPlayer::kExitAction);
    const DWORD start = timeGetTime();
    // The first exit goes to the exit page and leaves the quit to a delayed action, which is why
    // no quit is pending yet.
    EXPECT_EQ(app.ExitPublication(exit), 1);
    EXPECT_EQ(app.m_GotoPages, (std::vector<QRVObjectCode>{kExitPage}));
    EXPECT_FALSE(QuitIsPending());

    // Five seconds become a delay of 5000 ms. One millisecond before the due time nothing may
    // happen, and at the due time the quit must come.
    TickAt(app, QRVEventQ::DueTime(start, 5000) - 1);
    EXPECT_FALSE(QuitIsPending());
    TickAt(app, QRVEventQ::DueTime(start, 5000));
    EXPECT_TRUE(QuitIsPending());

    // A second exit while the exit page shows quits at once.
    app.m_ShownPage = kExitPage;
    EXPECT_EQ(app.ExitPublication(exit), 1);
    EXPECT_TRUE(QuitIsPending());
}

TEST_F(QRVPlayerRuntimeTest, ExitDelaysTooLongForTheClockAreHeldAtTheLongestDelay) {
    // The largest value posts no timed quit at all, while the value just below it posts one. For
    // 4294968 seconds the product is 4294968000 ms, which is 704 beyond 2^32: cut to 32 bits it
    // would quit after 704 ms. 4294967 is the last number of seconds whose product fits.
    const struct {
        uint32_t seconds;
        size_t quitsPosted;
    } cases[] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFEu, 1}, {4294968, 1}};
    for (const auto& c : cases) {
        PublicationRootFields fields;
        fields.flags = QRVPlayerPublication::kExitPage;
        fields.exitDelaySeconds = c.seconds;
        RuntimePlayerApp app;
        ASSERT_TRUE(app.Load(WritePublication(fields)));
        app.m_ExistingPage = kExitPage;
        QRVPlayerGotoPageAction exit;
        // The clock is shared by all cases and moves on by an hour in each, so the starting time
        // is read again every time round.
        const DWORD now = timeGetTime();
        app.ExitPublication(exit);
        ASSERT_EQ(app.GetEventQueue()->GetCount(), c.quitsPosted) << c.seconds;
        // A product that wrapped in 32 bits would have come due within the hour.
        TickAt(app, now + 3600 * 1000);
        EXPECT_FALSE(QuitIsPending()) << c.seconds;
    }
}

TEST_F(QRVPlayerRuntimeTest, ExitWithoutAnExitPageQuitsAtOnce) {
    PublicationRootFields fields;
    fields.flags = QRVPlayerPublication::kExitPage;
    RuntimePlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(fields)));
    // The flag is set, but m_ExistingPage keeps its default, so PageExists answers false. The exit
    // then skips both the page and the delay.
    QRVPlayerGotoPageAction exit;
    EXPECT_EQ(app.ExitPublication(exit), 1);
    EXPECT_TRUE(app.m_GotoPages.empty());
    EXPECT_TRUE(QuitIsPending());
}

TEST_F(QRVPlayerRuntimeTest, AnEmptyExitPasswordIsMatchedByACancelledDialog) {
    PublicationRootFields fields;
    fields.flags = QRVPlayerPublication::kExitPassword;
    RuntimePlayerApp app;
    ASSERT_TRUE(app.Load(WritePublication(fields)));
    QRVObjectAction quit;
    EXPECT_EQ(app.RequestExit(quit), 1);
    EXPECT_TRUE(QuitIsPending());
}

TEST(QRVPlayerRuntimeInternetTest, TheInternetQuestionIsAskedOnceAndItsAnswerKept) {
    // A new harness and application for each answer, so that the answer kept from the first round
    // cannot decide the second.
    for (const char* answer : {"NO", "YES"}) {
        KHarnessOptions options;
        options.script = std::string("0 answer ") + answer + "\n";
        KHeadlessHarness harness(options);
        RuntimePlayerApp app;
        const bool yes = std::string(answer) == "YES";
        EXPECT_EQ(app.ConfirmInternetConnection(), yes);
        // The second call must repeat the answer without asking. The single message box counted
        // below proves it.
        EXPECT_EQ(app.ConfirmInternetConnection(), yes);
        const auto boxes = harness.LogLinesOf("message_box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("\"icon\":\"question\""), std::string::npos) << boxes[0];
    }
}

} // namespace
