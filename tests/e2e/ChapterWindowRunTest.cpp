// Runs that start in a chapter with a window of its own, and a chapter window closed while the password
// dialog of a goto it started is open.
#include "e2e/E2EPublication.h"

#include <gtest/gtest.h>

namespace {

using e2e::ColouredPage;
using e2e::Event;
using e2e::Goto;
using e2e::PageCode;

constexpr uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00;

using ChapterWindowRunTest = e2e::PlayerTest;

TEST_F(ChapterWindowRunTest, AFirstPageInAChapterWindowOpensThatWindowAlone) {
    e2e::Publication publication;
    publication.chapters = {{2, true, "Own", {ColouredPage(1, kRed)}}};
    Play(publication, "200 shot " + ShotPath("own.png") + "\n500 end\n");
    EXPECT_EQ(m_Run.exitStatus, 0);
    const std::vector<std::string> shown = e2e::LinesOf(m_Run, "window_show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("\"title\":\"Own\""), std::string::npos) << shown[0];
    const std::vector<std::string> shots = e2e::LinesOf(m_Run, "shot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find("\"width\":300,\"height\":200"), std::string::npos)
        << "the chapter's size: " << shots[0];
    EXPECT_EQ(e2e::ShotPixel(ShotPath("own.png"), 2, 2), kRed);
    EXPECT_EQ(e2e::LinesOf(m_Run, "script_end").size(), 1u);
}

// "Silver" opens the main chapter and the chapter with its own window; the goto from that window's page to
// the chapter that "Gold" opens arises in that window, and a queued action closes the window at 500 ms
// while the password dialog waits for its answer at 1000 ms. The goto goes on in the main view.
TEST_F(ChapterWindowRunTest, AChapterWindowClosedWhileItsGotoAsksForAPasswordIsNotUsedAfterwards) {
    constexpr uint32_t kBlue = 0x00FF0000;
    e2e::Publication publication;
    publication.properties.hasPasswords = true;
    publication.properties.passwords = {{"Silver", {{0, 2, 1}, {0, 2, 2}}}, {"Gold", {{0, 2, 3}}}};
    publication.chapters = {
        {1, false, "Main", {ColouredPage(1, kBlue, {Event({Goto(PageCode(7), 0)})})}},
        {2, true, "Own", {ColouredPage(7, kRed, {Event({Goto(PageCode(5), 0), e2e::CloseView(2, 500)})})}},
        {3, false, "Locked", {ColouredPage(5, kGreen)}}};
    Play(publication,
         "0 answer OK Silver\n1000 answer OK Gold\n1500 shot " + ShotPath("after.png") + " 1\n2000 end\n");
    EXPECT_EQ(m_Run.exitStatus, 0);
    EXPECT_EQ(e2e::LinesOf(m_Run, "dialog_end").size(), 2u);
    EXPECT_EQ(e2e::TimesOf(m_Run, "window_destroy").front(), 0) << "the first dialog";
    const std::vector<std::string> shown = e2e::LinesOf(m_Run, "window_show");
    ASSERT_EQ(shown.size(), 4u) << "a dialog, the main view, the chapter window, a dialog";
    EXPECT_NE(shown[2].find("\"title\":\"Own\""), std::string::npos) << shown[2];
    EXPECT_EQ(e2e::ShotPixel(ShotPath("after.png"), 2, 2), kGreen) << "the locked page in the main view";
    EXPECT_EQ(e2e::LinesOf(m_Run, "script_end").size(), 1u);
}

} // namespace
