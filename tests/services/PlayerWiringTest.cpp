// The application object's score manager: found by its fixed code, holding the run's variables, and
// storing files beside the publication.
#include "ServicesFixture.h"

#include "player/QRVPlayerApp.h"
#include "support/headless/Harness.h"

namespace {

// Makes LocatePublication callable from the test, which can then give the application a
// publication path without loading a publication.
class LocatedPlayerApp : public QRVPlayerApp {
public:
    LocatedPlayerApp() : QRVPlayerApp(HINSTANCE()) {}
    using QRVPlayerApp::LocatePublication;
};

class PlayerWiringTest : public ServicesFixture {
protected:
    // As a fixture member the harness exists before the test body creates the application and
    // outlives it.
    KHeadlessHarness harness;
};

TEST_F(PlayerWiringTest, ActionsForTheScoreManagerReachTheApplicationsVariables) {
    LocatedPlayerApp app;
    app.LocatePublication("C:\\pub\\show.qrv");
    ASSERT_NE(app.GetScoreManager(), nullptr);
    EXPECT_EQ(app.GetVariableList(), app.GetScoreManager()->GetVariableList());

    const QRVObjectCode scoreManager(0, 0, QRVScoreManager::kReceiverNumber);
    // A single store action has two effects checked below: V takes the text, and the bare file
    // name lands in the publication's directory, c/pub.
    QRVStoreInfoObjectAction store =
        MakeStoreAction({.source = "stored", .file = "out.txt", .variable = "V"});
    store.SetTarget(scoreManager);
    // Delivered through the application, not to the manager directly, so the target code has to be
    // resolved on the way.
    app.DeliverAction(store);
    QRVScoreObjectAction answer;
    answer.SetTarget(scoreManager);
    answer.SetActionCode(QRVScoreManager::kScoreAnswerAction);
    answer.m_points = 4;
    app.DeliverAction(answer);

    EXPECT_STREQ(app.GetVariableList()->FindOrCreate("V")->GetValue(), "stored");
    EXPECT_EQ(app.GetVariableList()->FindOrCreate("SCORE_VALUE")->GetNumber(), 4);
    EXPECT_EQ(Get("c/pub/out.txt"), "stored");
}

} // namespace
