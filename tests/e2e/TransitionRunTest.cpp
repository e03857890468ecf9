// Page transitions in whole headless runs: a two-page publication per effect, shot in the middle of the
// change and after it. The old page is white with a red lower-right quarter, the new one green with a blue
// upper-left quarter, so each mid-run shot shows which page each pixel comes from and where it has moved.
#include "e2e/E2EGolden.h"
#include "e2e/E2EPublication.h"
#include "platform/Surface.h"
#include "platform/backends/headless/PngWriter.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/EffectWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF, kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000;
constexpr int kWidth = e2e::kPageWidth, kHeight = e2e::kPageHeight;
// The window's client area holds the page with a margin of one pixel round it.
constexpr int kMargin = 1;
// The goto falls due at 100 ms and is delivered at a timer tick; every effect runs for a second.
constexpr uint32_t kDuration = 1000;
constexpr long kMiddle = 600, kAfter = 1500;

// What each page shows at a point of the page (page coordinates).
uint32_t OldPage(int x, int y) {
    return x >= kWidth / 2 && y >= kHeight / 2 ? kRed : kWhite;
}
uint32_t NewPage(int x, int y) {
    return x < kWidth / 2 && y < kHeight / 2 ? kBlue : kGreen;
}

void AddFill(qrvbuild::FolderBuilder& folder, int32_t number, int32_t left, int32_t top, int32_t right,
             int32_t bottom, uint32_t colour) {
    qrvbuild::BackgroundFields background;
    background.graphical.left = left;
    background.graphical.top = top;
    background.graphical.right = right;
    background.graphical.bottom = bottom;
    background.graphical.horizontalMode = background.graphical.verticalMode = 0;
    background.kind = 1;
    background.colour = colour;
    qrvbuild::AddBackground(folder, number, background);
}

// A shot's pixels in page coordinates.
class Shot {
public:
    bool Read(const std::string& path) { return ReadSurfacePng(path, m_Surface); }
    uint32_t operator()(int x, int y) const {
        const uint8_t* pixel = m_Surface.Row(y + kMargin) + (x + kMargin) * 3;
        return uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
    }
    // How many pixels of the page show the old page and how many the new one, where the two differ.
    void Count(int& old, int& shown, int& other) const {
        old = shown = other = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t c = (*this)(x, y);
                old += c == OldPage(x, y);
                shown += c == NewPage(x, y) && c != OldPage(x, y);
                other += c != OldPage(x, y) && c != NewPage(x, y);
            }
    }

private:
    KSurface m_Surface;
};

class TransitionRunTest : public e2e::PlayerTest {
protected:
    // Plays the change from page 1 to page 2, which enters with the effect and beeps once entered; shoots
    // the middle of the change and the new page after it.
    void PlayChange(const qrvbuild::EffectReference& effect) {
        e2e::Page first = e2e::ColouredPage(1, kWhite, {e2e::Event({e2e::Goto(e2e::PageCode(2), 100)})});
        first.objects = [](qrvbuild::FolderBuilder& folder) {
            AddFill(folder, 1, kWidth / 2, kHeight / 2, kWidth, kHeight, kRed);
        };
        e2e::Page second = e2e::ColouredPage(2, kGreen, {e2e::Event({e2e::Beep(0)})});
        second.objects = [](qrvbuild::FolderBuilder& folder) {
            AddFill(folder, 1, 0, 0, kWidth, kHeight, kGreen);
            AddFill(folder, 2, 0, 0, kWidth / 2, kHeight / 2, kBlue);
        };
        second.behaviour.entryEffect = effect;
        e2e::Publication publication;
        publication.properties.width = kWidth;
        publication.properties.height = kHeight;
        publication.chapters = {{.pages = {first, second}}};
        Play(publication, std::to_string(kMiddle) + " shot " + ShotPath("middle.png") + "\n" +
                              std::to_string(kAfter) + " shot " + ShotPath("after.png") + "\n" +
                              std::to_string(kAfter + 100) + " end\n");
        ASSERT_EQ(m_Run.exitStatus, 0);
        ASSERT_TRUE(m_Middle.Read(ShotPath("middle.png")));
        ASSERT_TRUE(m_After.Read(ShotPath("after.png")));
    }

    // The change is under way in the middle, the new page is entered only after it, and shows whole.
    void ExpectChangeInProgressThenNewPage() {
        int notOld = 0, notNew = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                notOld += m_Middle(x, y) != OldPage(x, y);
                notNew += m_Middle(x, y) != NewPage(x, y);
            }
        EXPECT_GT(notOld, 0) << "the old page has changed in the middle";
        EXPECT_GT(notNew, 0) << "the new page is not yet whole in the middle";
        const std::vector<long> beeps = e2e::TimesOf(m_Run, "beep");
        ASSERT_EQ(beeps.size(), 1u);
        EXPECT_GT(beeps[0], kMiddle) << "the page is entered after its transition";
        int wrong = 0;
        for (int y = -kMargin; y < kHeight + kMargin; ++y)
            for (int x = -kMargin; x < kWidth + kMargin; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < kWidth && y < kHeight;
                wrong += m_After(x, y) != (inside ? NewPage(x, y) : kGreen);
            }
        EXPECT_EQ(wrong, 0) << "pixels of " << ShotPath("after.png") << " differ from the new page";
    }

    Shot m_Middle, m_After;
};

// ---- Effects that uncover the new page in place ----

struct MaskedCase {
    const char* label;
    qrvbuild::EffectReference effect;
};

// Test listings name a case by its label, not by its bytes.
void PrintTo(const MaskedCase& c, std::ostream* os) {
    *os << c.label;
}

class MaskedTransitionTest : public TransitionRunTest, public ::testing::WithParamInterface<MaskedCase> {};

TEST_P(MaskedTransitionTest, ShowsOnlyOldOrNewPixelsInPlaceAndEndsOnTheNewPage) {
    PlayChange(GetParam().effect);
    int old = 0, shown = 0, other = 0;
    m_Middle.Count(old, shown, other);
    EXPECT_EQ(other, 0) << "pixels of neither page in " << ShotPath("middle.png");
    ExpectChangeInProgressThenNewPage();
}

qrvbuild::EffectReference Circle() {
    qrvbuild::ShapeValues circle;
    circle.shape = 0;
    circle.duration = kDuration;
    return {"Shape", qrvbuild::ShapeRecord(circle)};
}

qrvbuild::EffectReference TurningStars() {
    qrvbuild::ShapeValues stars;
    stars.shape = 2;
    stars.points = 5;
    stars.columns = 3;
    stars.rows = 2;
    stars.rotation = 90;
    stars.duration = kDuration;
    return {"Shape", qrvbuild::ShapeRecord(stars)};
}

INSTANTIATE_TEST_SUITE_P(
    Effects, MaskedTransitionTest,
    ::testing::Values(MaskedCase{"Dissolve", {"Pixel", qrvbuild::PixelRecord(kDuration, 0)}},
                      MaskedCase{"Grid", {"Pixel", qrvbuild::PixelRecord(kDuration, 1)}},
                      MaskedCase{"Blind", {"Blind", qrvbuild::BlindRecord(4, 0, int16_t(kDuration), 1, 1)}},
                      MaskedCase{"BlindFromBothEdges",
                                 {"Blind", qrvbuild::BlindRecord(3, 3, int16_t(kDuration), 1, 0)}},
                      MaskedCase{"Block", {"Block", qrvbuild::BlockRecord(4, 3, kDuration, 8)}},
                      MaskedCase{"RandomBlock", {"Block", qrvbuild::BlockRecord(10, 10, kDuration, 10)}},
                      MaskedCase{"Jigsaw", {"Jigsaw", qrvbuild::BlockRecord(3, 2, kDuration, 10)}},
                      MaskedCase{"Circle", Circle()}, MaskedCase{"TurningStars", TurningStars()},
                      MaskedCase{"Wipe", {"Scroll", qrvbuild::ScrollRecord(-1, 0, kDuration, 1)}}),
    [](const ::testing::TestParamInfo<MaskedCase>& info) { return std::string(info.param.label); });

// ---- What each effect has uncovered in the middle ----

// The dissolve reveals one pixel of every 16 x 16 tile per pass, so whole tiles hold equally many.
TEST_F(TransitionRunTest, TheDissolveRevealsEquallyManyPixelsOfEveryTile) {
    PlayChange({"Pixel", qrvbuild::PixelRecord(kDuration, 0)});
    std::vector<int> revealed;
    for (int top = 0; top + 16 <= kHeight; top += 16)
        for (int left = 0; left + 16 <= kWidth; left += 16) {
            int count = 0;
            for (int y = top; y < top + 16; ++y)
                for (int x = left; x < left + 16; ++x)
                    count += m_Middle(x, y) == NewPage(x, y);
            revealed.push_back(count);
        }
    ASSERT_EQ(revealed.size(), 72u);
    EXPECT_GT(revealed[0], 0);
    EXPECT_LT(revealed[0], 256);
    for (size_t i = 1; i < revealed.size(); ++i)
        EXPECT_EQ(revealed[i], revealed[0]) << "tile " << i;
}

// Four vertical strips of 50 columns, each open from its left edge by the same width.
TEST_F(TransitionRunTest, BlindStripsOpenFromTheirLeftEdgesAlike) {
    PlayChange({"Blind", qrvbuild::BlindRecord(4, 0, int16_t(kDuration), 1, 1)});
    int open = 0;
    while (open < 50 && m_Middle(open, 10) == NewPage(open, 10))
        ++open;
    ASSERT_GT(open, 0);
    ASSERT_LT(open, 50);
    for (int strip = 0; strip < 4; ++strip)
        for (int y = 0; y < kHeight; y += 7)
            for (int i = 0; i < 50; ++i) {
                const int x = strip * 50 + i;
                ASSERT_EQ(m_Middle(x, y), i < open ? NewPage(x, y) : OldPage(x, y))
                    << "strip " << strip << " at (" << x << ", " << y << ")";
            }
}

// The inward spiral on 4 x 3 cells: down the left column, along the bottom row, up the right column, back
// along the top row and into the middle; in the middle of the run the cells shown are the walk's first.
TEST_F(TransitionRunTest, TheSpiralBlockShowsTheFirstCellsOfItsWalk) {
    PlayChange({"Block", qrvbuild::BlockRecord(4, 3, kDuration, 8)});
    const int walk[12][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2},
                             {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {2, 1}};
    auto cellShown = [&](int column, int row) {
        const int left = column * kWidth / 4, right = (column + 1) * kWidth / 4;
        const int top = row * kHeight / 3, bottom = (row + 1) * kHeight / 3;
        int shown = 0, total = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x, ++total)
                shown += m_Middle(x, y) == NewPage(x, y) && m_Middle(x, y) != OldPage(x, y);
        const int differing = [&] {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    n += NewPage(x, y) != OldPage(x, y);
            return n;
        }();
        EXPECT_TRUE(shown == 0 || shown == differing) << "cell (" << column << ", " << row << ") is cut";
        return shown > 0;
    };
    size_t shownCells = 0;
    while (shownCells < 12 && cellShown(walk[shownCells][0], walk[shownCells][1]))
        ++shownCells;
    EXPECT_GT(shownCells, 0u);
    EXPECT_LT(shownCells, 12u);
    for (size_t i = shownCells; i < 12; ++i)
        EXPECT_FALSE(cellShown(walk[i][0], walk[i][1])) << "cell " << i << " of the walk shows too early";
}

// One circle grows round the page's centre.
TEST_F(TransitionRunTest, TheCircleGrowsRoundTheCentre) {
    PlayChange(Circle());
    // Its radius along the middle row, from the centre outwards.
    const int cx = kWidth / 2, cy = kHeight / 2;
    int radius = 0;
    while (cx + radius < kWidth && m_Middle(cx + radius, cy) == NewPage(cx + radius, cy))
        ++radius;
    ASSERT_GT(radius, 2);
    ASSERT_LT(radius, kWidth / 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < radius - 1.5) {
                EXPECT_EQ(m_Middle(x, y), NewPage(x, y)) << "inside at (" << x << ", " << y << ")";
            } else if (d > radius + 1.5) {
                EXPECT_EQ(m_Middle(x, y), OldPage(x, y)) << "outside at (" << x << ", " << y << ")";
            }
        }
}

// The cross-fade blends the whole page at once: every pixel lies between the two pages' colours, and
// where they differ the middle shows neither.
TEST_F(TransitionRunTest, TheCrossFadeBlendsEveryPixelBetweenThePages) {
    PlayChange({"Fade", qrvbuild::FadeRecord(int16_t(kDuration), 8)});
    int blended = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = m_Middle(x, y), a = OldPage(x, y), b = NewPage(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t v = (c >> shift) & 0xFF, va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
                outside += v < std::min(va, vb) || v > std::max(va, vb);
            }
            blended += c != a && c != b;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(blended, kWidth * kHeight) << "no pixel is cut to either page";
    ExpectChangeInProgressThenNewPage();
}

// ---- Effects that move the pictures: the shape of the middle, and a golden image ----

class MovingTransitionTest : public TransitionRunTest {
protected:
    void ExpectMiddleMatchesGolden(const std::string& name) {
        e2e::ExpectShotMatchesGolden(ShotPath("middle.png"), name);
    }
};

// Scrolling in from the right: the right part shows the new page's left part, the left part the old page.
TEST_F(MovingTransitionTest, TheScrolledPageEntersFromTheRight) {
    PlayChange({"Scroll", qrvbuild::ScrollRecord(1, 0, kDuration, 0)});
    int edge = 0;
    while (edge < kWidth && m_Middle(edge, 0) == OldPage(edge, 0) && m_Middle(edge, 60) == OldPage(edge, 60))
        ++edge;
    ASSERT_GT(edge, 0);
    ASSERT_LT(edge, kWidth);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(m_Middle(x, y), x < edge ? OldPage(x, y) : NewPage(x - edge, y)) << x << ", " << y;
    ExpectMiddleMatchesGolden("transition_scroll.png");
    ExpectChangeInProgressThenNewPage();
}

// Sliding upwards: the old page moves up out of the window while the new page follows it from below.
TEST_F(MovingTransitionTest, TheSlidingPagePushesTheOldOneUp) {
    PlayChange({"Slide", qrvbuild::SlideRecord(0, -1, kDuration)});
    // The first row of the new page, which shows its blue quarter at the left.
    int edge = 0;
    while (edge < kHeight && m_Middle(0, edge) != kBlue)
        ++edge;
    ASSERT_GT(edge, 0);
    ASSERT_LT(edge, kHeight);
    const int moved = kHeight - edge;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(m_Middle(x, y), y < edge ? OldPage(x, y + moved) : NewPage(x, y - edge))
                << x << ", " << y;
    ExpectMiddleMatchesGolden("transition_slide.png");
    ExpectChangeInProgressThenNewPage();
}

// Zooming from the top-left corner: the whole new page shrunk into a growing rect of the page's shape.
TEST_F(MovingTransitionTest, TheZoomedPageGrowsFromTheCornerShrunkWhole) {
    PlayChange({"Zoom", qrvbuild::ZoomRecord(kDuration, 0)});
    int w = 0, h = 0;
    while (w < kWidth && m_Middle(w, 0) != OldPage(w, 0))
        ++w;
    while (h < kHeight && m_Middle(0, h) != OldPage(0, h))
        ++h;
    ASSERT_GT(w, 10);
    ASSERT_LT(w, kWidth);
    EXPECT_NEAR(w, 2 * h, 2) << "the zoomed rect keeps the page's shape";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (x < w && y < h) {
                // Away from the quarter's edges, the shrunk page's own colours.
                const bool nearEdge = std::abs(2 * x - w) <= 2 || std::abs(2 * y - h) <= 2;
                if (!nearEdge) {
                    EXPECT_EQ(m_Middle(x, y), 2 * x < w && 2 * y < h ? kBlue : kGreen) << x << ", " << y;
                }
            } else {
                EXPECT_EQ(m_Middle(x, y), OldPage(x, y)) << x << ", " << y;
            }
        }
    ExpectMiddleMatchesGolden("transition_zoom.png");
    ExpectChangeInProgressThenNewPage();
}

// ---- The run goes on after a modal transition ----

// An action that falls due while a modal transition runs waits for it: the modal loop passes on nothing
// but wave notices. The beep comes from a page in a chapter window of its own, due 300 ms after that
// window opened, while the main view changes pages with a transition of a second.
TEST_F(TransitionRunTest, AnActionDueDuringAModalTransitionArrivesAfterIt) {
    e2e::Page second = e2e::ColouredPage(2, kGreen);
    second.behaviour.entryEffect = {"Block", qrvbuild::BlockRecord(4, 4, kDuration, 8)};
    e2e::Publication publication;
    publication.chapters = {
        {1,
         false,
         "Main",
         {e2e::ColouredPage(1, kWhite,
                            {e2e::Event({e2e::Goto(e2e::PageCode(7), 0), e2e::Goto(e2e::PageCode(2), 100)})}),
          second}},
        {2, true, "Own", {e2e::ColouredPage(7, kRed, {e2e::Event({e2e::Beep(300)})})}}};
    Play(publication, "600 shot " + ShotPath("middle.png") + "\n2000 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    ASSERT_EQ(e2e::LinesOf(m_Run, "window_show").size(), 2u) << "the main view and the chapter window";
    const std::vector<long> beeps = e2e::TimesOf(m_Run, "beep");
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_GE(beeps[0], 100 + long(kDuration)) << "not while the transition ran";
    EXPECT_LT(beeps[0], 100 + long(kDuration) + 300) << "at the first tick after it";
}

} // namespace
