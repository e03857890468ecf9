// How a run behaves over time, as its log and shots show it: auto-start events, delayed actions and their
// conditions, the auto-advance, what leaving a page cancels, Escape, the exit page, chapter windows and a
// first page that cannot be shown.
#include "e2e/E2EPublication.h"

#include <gtest/gtest.h>

namespace {

using e2e::Beep;
using e2e::ColouredPage;
using e2e::Event;
using e2e::EventWhen;
using e2e::Goto;
using e2e::PageCode;
using e2e::ScoreAnswer;

constexpr uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000;

using RunBehaviourTest = e2e::PlayerTest;

TEST_F(RunBehaviourTest, AFirstPageThatCannotBeShownEndsTheRunThroughTheShutdown) {
    e2e::Publication publication;
    // Reading a page's objects finds its chapter's folder by the chapter's number: the first folder of
    // that number, which holds no pages. The pages' settings were read from their own chapter's folder.
    publication.chapters = {{1, false, "Empty", {}}, {1, false, "One", {ColouredPage(1, kRed)}}};
    Play(publication, "5000 end\n");
    EXPECT_EQ(m_Run.exitStatus, 0);
    EXPECT_LT(e2e::LastTime(m_Run), 5000);
    EXPECT_TRUE(e2e::LinesOf(m_Run, "window_show").empty());
    EXPECT_TRUE(e2e::LinesOf(m_Run, "script_end").empty()) << "the run ended by itself";
    EXPECT_EQ(e2e::LinesOf(m_Run, "window_destroy").size(), 4u)
        << "the view, the timer window and the wave and MIDI players' windows";
}

TEST_F(RunBehaviourTest, AutoStartEventsRunTheirActionsAfterTheirDelays) {
    qrvbuild::PageEvent notAutoStart = Event({Beep(0)});
    notAutoStart.autoStart = false;
    e2e::Publication publication;
    publication.chapters = {
        {1, false, "One", {ColouredPage(1, kRed, {Event({Beep(0), Beep(500)}), notAutoStart})}}};
    Play(publication, "1000 end\n");
    const std::vector<long> beeps = e2e::TimesOf(m_Run, "beep");
    ASSERT_EQ(beeps.size(), 2u);
    EXPECT_LE(beeps[0], 100) << "a delay of 0 is due at the next tick";
    // 500 ms after the entry at 0 is the grid point 495, delivered on the tick at 500.
    EXPECT_GE(beeps[1], 495);
    EXPECT_LE(beeps[1], 600);
}

// A beep 600 ms after the entry, conditioned on SCORE_VALUE; a score answer may set it on the way.
TEST_F(RunBehaviourTest, AConditionIsTestedWhenItsActionFallsDueNotWhenItIsPosted) {
    struct Case {
        const char* name;
        uint8_t op;
        std::vector<qrvbuild::PageAction> scoring;
        size_t beeps;
    };
    const Case cases[] = {
        {"set to 5 before it is due", e2e::kEqual, {ScoreAnswer(5, 200)}, 1},
        {"never set", e2e::kEqual, {}, 0},
        {"set to 5 after it was due", e2e::kEqual, {ScoreAnswer(5, 900)}, 0},
        {"not 5 when posted, 5 when due", e2e::kNotEqual, {ScoreAnswer(5, 200)}, 0},
        {"not 5 when posted and when due", e2e::kNotEqual, {ScoreAnswer(4, 200)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Publication publication;
        publication.chapters = {
            {1,
             false,
             "One",
             {ColouredPage(1, kRed, {Event(c.scoring), EventWhen("SCORE_VALUE", 5, Beep(600), c.op)})}}};
        Play(publication, "1200 end\n");
        EXPECT_EQ(e2e::TimesOf(m_Run, "beep").size(), c.beeps);
    }
}

TEST_F(RunBehaviourTest, TheAutoAdvanceShowsItsTargetInAnotherChapter) {
    e2e::Page first = ColouredPage(1, kRed);
    first.autoAdvanceMs = 500;
    first.autoAdvanceTarget = {0, 4, 4};
    e2e::Publication publication;
    publication.chapters = {{1, false, "One", {first, ColouredPage(2, kGreen)}},
                            {2, false, "Two", {ColouredPage(4, kBlue)}}};
    EXPECT_EQ(ColoursAt(publication, {300, 800}, 900), std::vector<uint32_t>({kRed, kBlue}));
}

// Page 1 leaves for page 3 at 300 ms, before its beep, its auto-advance and its score answer are due.
// Only the score answer, addressed to the score manager, outlives the page: page 3 beeps on it.
TEST_F(RunBehaviourTest, LeavingAPageCancelsItsQueuedActionsButTheScoreManagers) {
    e2e::Page first =
        ColouredPage(1, kRed, {Event({Goto(PageCode(3), 300), Beep(800), ScoreAnswer(5, 600)})});
    first.autoAdvanceMs = 1000;
    first.autoAdvanceTarget = {0, 4, 2};
    e2e::Publication publication;
    publication.chapters = {
        {1,
         false,
         "One",
         {first, ColouredPage(2, kGreen), ColouredPage(3, kBlue, {EventWhen("SCORE_VALUE", 5, Beep(700))})}}};
    EXPECT_EQ(ColoursAt(publication, {150, 1500}, 1600), std::vector<uint32_t>({kRed, kBlue}));
    const std::vector<long> beeps = e2e::TimesOf(m_Run, "beep");
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_GE(beeps[0], 990) << "page 3's beep, 700 ms after its entry at 300";
}

TEST_F(RunBehaviourTest, EscapeExitsOnlyWhenThePublicationSaysSo) {
    for (uint32_t flags : {0x10u, 0x00u}) {
        SCOPED_TRACE(flags);
        e2e::Publication publication;
        publication.properties.flags = flags;
        publication.chapters = {{1, false, "One", {ColouredPage(1, kRed)}}};
        Play(publication, "500 key ESCAPE\n1000 end\n");
        const std::vector<long> quits = e2e::TimesOf(m_Run, "quit");
        ASSERT_EQ(quits.size(), 1u);
        EXPECT_EQ(quits[0], flags ? 500 : 1000);
        EXPECT_EQ(e2e::LinesOf(m_Run, "script_end").size(), flags ? 0u : 1u);
    }
}

// Escape at 500 ms shows the exit page, and the quit follows the exit delay; a second Escape while the
// exit page shows quits at once; an exit delay of -1 never quits by itself.
TEST_F(RunBehaviourTest, TheExitPageShowsForItsDelayAndThenTheRunQuits) {
    struct Case {
        const char* name;
        uint32_t exitDelaySeconds;
        std::string secondEscape;
        long quitFrom, quitTo;
    };
    const Case cases[] = {
        {"after the delay", 2, "", 2475, 2500},
        {"at a second exit", 2, "1000 key ESCAPE\n", 1000, 1000},
        {"never by itself", 0xFFFFFFFFu, "", 5000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Publication publication;
        publication.properties.flags = 0x14;
        publication.properties.exitPage = {0, 4, 9};
        publication.properties.exitDelaySeconds = c.exitDelaySeconds;
        publication.chapters = {{1, false, "One", {ColouredPage(1, kRed), ColouredPage(9, kGreen)}}};
        const std::string shot = ShotPath("exit.png");
        Play(publication, "500 key ESCAPE\n800 shot " + shot + "\n" + c.secondEscape + "5000 end\n");
        EXPECT_EQ(e2e::ShotPixel(shot, 2, 2), kGreen);
        const std::vector<long> quits = e2e::TimesOf(m_Run, "quit");
        ASSERT_EQ(quits.size(), 1u);
        EXPECT_GE(quits[0], c.quitFrom);
        EXPECT_LE(quits[0], c.quitTo);
    }
}

// Page 1 of the main window goes to page 3, whose chapter has a window of its own: a second window
// opens beside the first, which keeps its page. Its close box takes down that window alone; the main
// window's close box (flag 0x20) exits.
TEST_F(RunBehaviourTest, AChapterWithItsOwnWindowOpensASecondWindow) {
    e2e::Publication publication;
    publication.chapters = {{1, false, "Main", {ColouredPage(1, kRed, {Event({Goto(PageCode(3), 300)})})}},
                            {2, true, "Side", {ColouredPage(3, kBlue)}}};
    const std::string main = ShotPath("main.png"), side = ShotPath("side.png"), after = ShotPath("after.png");
    Play(publication, "600 shot " + main + " 0\n600 shot " + side + " 1\n800 close 1\n900 shot " + after +
                          " 0\n1000 close 0\n5000 end\n");
    const std::vector<std::string> shows = e2e::LinesOf(m_Run, "window_show");
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_NE(shows[1].find("\"title\":\"Side\""), std::string::npos) << shows[1];
    EXPECT_EQ(e2e::ShotPixel(main, 2, 2), kRed);
    EXPECT_EQ(e2e::ShotPixel(side, 2, 2), kBlue);
    EXPECT_EQ(e2e::ShotPixel(after, 2, 2), kRed);
    const std::vector<long> destroyed = e2e::TimesOf(m_Run, "window_destroy");
    ASSERT_FALSE(destroyed.empty());
    EXPECT_EQ(destroyed[0], 800) << "the chapter's window";
    EXPECT_EQ(e2e::TimesOf(m_Run, "quit"), std::vector<long>({1000}));
}

} // namespace
