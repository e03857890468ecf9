// Publications whose window and page geometry sit at the edges of what the fields can hold: each shows
// its first page and ends through the normal shutdown, with windows no larger than the screen allows.
#include "e2e/E2EPublication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace {

using e2e::ColouredPage;

// Each row of the case table becomes a small publication, which is played under a timed script and
// then judged from the run's log rather than from its pixels. The log must show a normal exit, the
// view as the first window shown, no dialog box, and bounded rectangles in the move and show
// lines, whose numbers a small parser extracts. A separate test resizes the view while it runs and
// compares the sizes logged for two shots.
constexpr uint32_t kRed = 0x000000FF;
// Caption, system menu, minimise and maximise boxes, with one scroll-bar style bit.
constexpr uint32_t kStyleWithHorizontalBar = 0xDB0000;
// Differs from the style above only in the scroll-bar bit, 0x200000 in place of 0x100000. The
// cases given 0xCB0000 have neither bit.
constexpr uint32_t kStyleWithVerticalBar = 0xEB0000;

// The table fills these fields by position, so a reordering here must be matched in every row.
struct LimitCase {
    // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    uint32_t windowStyle;
    int32_t width, height;     // the publication's window size
    int32_t left, top, right, bottom; // the first page's design rectangle
    bool chapterWindow;        // the first page's chapter has a window of its own of that size
};

// The numbers of a "rect":[l,t,r,b] field of a log line.
bool RectOf(const std::string& line, long (&rect)[4]) {
    const size_t at = line.find("\"rect\":[");
    if (at == std::string::npos)
        return false;
    // The search text is 8 characters long, so this points at the first digit or minus sign.
    const char* p = line.c_str() + at + 8;
    for (long& value : rect) {
        char* end = nullptr;
        value = std::strtol(p, &end, 10);
        if (end == p)
            return false;
        // Steps over the comma that ended the number.
        p = end + 1;
    }
    return true;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LimitCase.
void PrintTo(const LimitCase& param, std::ostream* out) {
    *out << param.name;
}

class ViewLimitsTest : public e2e::PlayerTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ViewLimitsTest, ShowsTheFirstPageAndEndsNormally) {
    const LimitCase& param = GetParam();
    e2e::Publication publication;
    publication.properties.windowStyle = param.windowStyle;
    publication.properties.width = param.width;
    publication.properties.height = param.height;
    e2e::Page page = ColouredPage(1, kRed);
    page.left = param.left;
    page.top = param.top;
    page.right = param.right;
    page.bottom = param.bottom;
    // The chapter gets the case's size and style even when it has no window of its own; the flag
    // alone tells the two kinds of case apart.
    e2e::Chapter chapter{1, param.chapterWindow, "One", {page}};
    chapter.windowWidth = param.width;
    chapter.windowHeight = param.height;
    chapter.extraStyle = param.windowStyle;
    publication.chapters = {chapter};
    Play(publication, "300 click 100 100\n400 key RIGHT\n500 shot " + ShotPath("shot.png") + "\n1000 end\n");
    EXPECT_EQ(m_Run.exitStatus, 0);
    EXPECT_EQ(e2e::LinesOf(m_Run, "script_end").size(), 1u) << "the run reached the script's end";
    const std::vector<std::string> shown = e2e::LinesOf(m_Run, "window_show");
    // Stops here on an empty list, because the next check reads its first element.
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0].find("QRV_VIEW_CLASS"), std::string::npos) << "the view shows first: " << shown[0];
    // #32770 is the class name Windows gives to dialog boxes, message boxes included.
    for (const std::string& line : e2e::LinesOf(m_Run, "window_create"))
        EXPECT_EQ(line.find("#32770"), std::string::npos) << "no failure box: " << line;
    // The default screen is 1024 x 768; a window's frame may reach past it only by its borders.
    std::vector<std::string> placed = e2e::LinesOf(m_Run, "window_move");
    placed.insert(placed.end(), shown.begin(), shown.end());
    for (const std::string& line : placed) {
        long rect[4];
        // A line without a readable rectangle ends the test, so the width and height are never
        // computed from unset numbers.
        ASSERT_TRUE(RectOf(line, rect)) << line;
        EXPECT_LE(rect[2] - rect[0], 1024 + 64) << line;
        EXPECT_LE(rect[3] - rect[1], 768 + 64) << line;
    }
}

using ViewResizeTest = e2e::PlayerTest;

// Each shot comes 100 ms after its resize, so it records the new size.
TEST_F(ViewResizeTest, TheSizeVerbResizesTheViewsClientArea) {
    e2e::Publication publication;
    publication.chapters = {{1, false, "One", {ColouredPage(1, kRed)}}};
    Play(publication, "100 size 0 200 100\n200 shot " + ShotPath("exact.png") + "\n300 size 0 401 301\n400 shot " +
                          ShotPath("larger.png") + "\n500 end\n");
    EXPECT_EQ(m_Run.exitStatus, 0);
    const std::vector<std::string> shots = e2e::LinesOf(m_Run, "shot");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NE(shots[0].find("\"width\":200,\"height\":100"), std::string::npos) << shots[0];
    EXPECT_NE(shots[1].find("\"width\":401,\"height\":301"), std::string::npos) << shots[1];
    EXPECT_EQ(e2e::ShotPixel(ShotPath("larger.png"), 0, 0), kRed) << "the margin of the centred page";
}

// The sizes straddle the points where narrower arithmetic would wrap: 65536 has sixteen zero low
// bits, and 40000 exceeds a signed 16-bit value. For the page at the 32-bit limits, right minus
// left is 2147483647 + 2147483648 = 4294967295, which does not fit in int32_t; inverted pages give
// a negative difference, such as 10 - 600 = -590. The lowest value is written as -2147483647 - 1
// because 2147483648 is not an int literal, and brace initialisation rejects narrowing of values
// that do not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewLimitsTest,
    ::testing::Values(
        LimitCase{"HorizontalBarStyleAndClientOfThePageSize", kStyleWithHorizontalBar, 640, 480, 0, 0, 640,
                  480, false},
        LimitCase{"VerticalBarStyleAndClientOfThePageSize", kStyleWithVerticalBar, 640, 480, 0, 0, 640, 480,
                  false},
        LimitCase{"HorizontalBarStyleInAChapterWindow", kStyleWithHorizontalBar, 640, 480, 0, 0, 640, 480,
                  true},
        LimitCase{"Width65535", 0xCB0000, 65535, 480, 0, 0, 640, 480, false},
        LimitCase{"Height65536", 0xCB0000, 640, 65536, 0, 0, 640, 480, false},
        LimitCase{"Width1048576", 0xCB0000, 1048576, 480, 0, 0, 640, 480, false},
        LimitCase{"SizeOfTwoMillion", 0xCB0000, 2000000, 2000000, 0, 0, 640, 480, false},
        LimitCase{"ChapterWindowOfSixteenMillion", 0xCB0000, 16000000, 16000000, 0, 0, 640, 480, true},
        LimitCase{"NegativeSize", 0xCB0000, -2000000000, -5, 0, 0, 640, 480, false},
        LimitCase{"InvertedPage", 0xCB0000, 640, 480, 600, 400, 10, 20, false},
        LimitCase{"InvertedAtTheLimits", 0xCB0000, 640, 480, 2147483647, 2147483647, -2147483647 - 1,
                  -2147483647 - 1, false},
        LimitCase{"PageWiderThan32768", 0xCB0000, 640, 480, 0, 0, 40000, 480, false},
        LimitCase{"PageOfTheLargestSize", 0xCB0000, 640, 480, 0, 0, 32768, 32768, false},
        LimitCase{"PageAtThe32BitLimits", 0xCB0000, 640, 480, -2147483647 - 1, -2147483647 - 1, 2147483647,
                  2147483647, false},
        LimitCase{"PageNearThe32BitLimit", 0xCB0000, 640, 480, 0, 0, 2147483647, 2147483647, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
