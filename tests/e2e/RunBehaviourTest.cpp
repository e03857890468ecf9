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
    EXPECT_EQ(e2e::LinesOf(m_Run, "window_destroy").size(), 2u) << "the view and the timer window";
}

} // namespace
