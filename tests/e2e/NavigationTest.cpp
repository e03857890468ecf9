// Moving between pages as a publication's events ask for it, seen in the player's window: the first page,
// goto by code, next and previous across chapters, and the history.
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

constexpr uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000, kYellow = 0x0000FFFF;

using NavigationTest = e2e::PlayerTest;

TEST_F(NavigationTest, TheFirstPageShownIsTheFirstOfTheFirstChapterWithPages) {
    e2e::Publication publication;
    publication.chapters = {{1, false, "Empty", {}},
                            {2, false, "Second", {ColouredPage(7, kBlue), ColouredPage(3, kRed)}}};
    EXPECT_EQ(ColoursAt(publication, {200}, 300), std::vector<uint32_t>({kBlue}));
    const std::vector<std::string> shows = e2e::LinesOf(m_Run, "window_show");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_NE(shows[0].find("\"title\":\"Publication\""), std::string::npos) << shows[0];
}

TEST_F(NavigationTest, GotoByCodeShowsThatPageWhereverItIs) {
    e2e::Publication publication;
    publication.chapters = {
        {1,
         false,
         "One",
         {ColouredPage(1, kRed, {Event({Goto(PageCode(4), 300)})}), ColouredPage(2, kGreen)}},
        {2, false, "Two", {ColouredPage(4, kBlue, {Event({Goto(PageCode(2), 300)})})}}};
    EXPECT_EQ(ColoursAt(publication, {150, 420, 700}, 800), std::vector<uint32_t>({kRed, kBlue, kGreen}));
}

// Next from the last page of a chapter is the first of the next chapter and previous goes back across;
// previous on the very first page finds nothing and changes nothing.
TEST_F(NavigationTest, NextAndPreviousCrossChapters) {
    e2e::Publication publication;
    publication.chapters = {
        {1,
         false,
         "One",
         {ColouredPage(1, kRed, {Event({Goto(e2e::kPreviousPage, 100), Goto(e2e::kNextPage, 300)})}),
          ColouredPage(2, kGreen, {Event({Goto(e2e::kNextPage, 300)})})}},
        {2,
         false,
         "Two",
         {ColouredPage(3, kBlue, {Event({Goto(e2e::kPreviousPage, 300)})}), ColouredPage(4, kYellow)}}};
    EXPECT_EQ(ColoursAt(publication, {150, 420, 700, 960}, 1000),
              std::vector<uint32_t>({kRed, kGreen, kBlue, kGreen}));
}

// A step counter tells each entry of a page which move is next: one, two, three forward, back twice,
// forward twice and a forward past the end, which changes nothing.
TEST_F(NavigationTest, BackAndForwardWalkTheHistoryWithoutRewritingIt) {
    const std::string step = "SCORE_TOTAL";
    auto count = Event({ScoreAnswer(0, 0)});
    e2e::Publication publication;
    publication.chapters = {{1,
                             false,
                             "One",
                             {ColouredPage(1, kRed,
                                           {count, EventWhen(step, 1, Goto(PageCode(2), 300)),
                                            EventWhen(step, 5, Goto(e2e::kHistoryForward, 300))}),
                              ColouredPage(2, kGreen,
                                           {count, EventWhen(step, 2, Goto(PageCode(3), 300)),
                                            EventWhen(step, 4, Goto(e2e::kHistoryBack, 300)),
                                            EventWhen(step, 6, Goto(e2e::kHistoryForward, 300))}),
                              ColouredPage(3, kBlue,
                                           {count, EventWhen(step, 3, Goto(e2e::kHistoryBack, 300)),
                                            EventWhen(step, 7, Goto(e2e::kHistoryForward, 300)),
                                            EventWhen(step, 7, Beep(600))})}}};
    // Due actions are delivered on the timer's ticks, every 100 ms: the pages change at 300, 600, 900 ...
    EXPECT_EQ(ColoursAt(publication, {150, 450, 750, 1050, 1350, 1650, 1950, 2500}, 2600),
              std::vector<uint32_t>({kRed, kGreen, kBlue, kGreen, kRed, kGreen, kBlue, kBlue}));
    EXPECT_EQ(e2e::TimesOf(m_Run, "beep").size(), 1u)
        << "the page stays after the forward that finds nothing";
}

} // namespace
