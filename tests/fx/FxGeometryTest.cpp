// What each effect shows at a step, read from the owner's pixels over small rects: the new picture in
// place ('n'), the old one ('o'), or something else ('?').
#include "FxTestSupport.h"

#include "fx/QRVBlindFX.h"
#include "fx/QRVBlockFX.h"
#include "fx/QRVFadeFX.h"
#include "fx/QRVPixelFX.h"
#include "fx/QRVScrollFX.h"
#include "fx/QRVShapeFX.h"

#include <cmath>
#include <set>

namespace fxtest {
namespace {

// ---- Fade ----

QRVFadeFX::FadeFXProperties* Fade(int16_t steps, COLORREF colour) {
    // Allocated anew for a Start call, which gets it as a raw pointer; the tests do not delete it
    // afterwards.
    auto* record = new QRVFadeFX::FadeFXProperties();
    record->m_Steps = steps;
    record->m_Colour = colour;
    return record;
}

TEST(FadeTest, CrossFadeBlendsHalfWayAtTheMiddleStep) {
    EffectBench bench(8, 4);
    // The colour 0xFFFFFFFF stands for no colour at all, which selects the cross-fade between the
    // two pictures.
    bench.Start("Fade", Fade(8, 0xFFFFFFFF));
    bench.Show(0);
    EXPECT_EQ(bench.Count().old, 32) << "step 0 shows nothing of the new picture";
    bench.Show(8);
    EXPECT_EQ(bench.Count().fresh, 32) << "the last step copies it plainly";
    // Asked for after the last step on purpose: the halves must still come from the old and the
    // new picture, whatever was shown before.
    bench.Show(4);
    const COLORREF mixed = bench.owner.canvas.At(6, 2);
    const COLORREF picture = PictureAt(6, 2);
    EXPECT_NEAR(GetBValue(mixed), (GetBValue(picture) + GetBValue(kOld)) / 2, 2);
    // The old colour's share is left out of this sum, so the check holds only while kOld has next
    // to no red. The tolerance of 2 leaves room for rounding in the blend.
    EXPECT_NEAR(GetRValue(mixed), GetRValue(picture) / 2, 2);
}

TEST(FadeTest, HidingRunsTheSequenceBackwards) {
    EffectBench bench(8, 4);
    // The third argument makes the effect hide the picture: step 0 shows it whole and step 8, the
    // last one, shows only the old pixels.
    bench.Start("Fade", Fade(8, 0xFFFFFFFF), 1);
    bench.Show(0);
    EXPECT_EQ(bench.Count().fresh, 32);
    bench.Show(8);
    EXPECT_EQ(bench.Count().old, 32);
}

TEST(FadeTest, ThroughAColourTheMiddleStepIsTheColourAlone) {
    EffectBench bench(8, 4);
    const COLORREF colour = RGB(10, 200, 30);
    // With a real colour the sequence has two halves: steps 0 to 4 take the old picture into the
    // colour, steps 4 to 8 bring the new one out of it. Step 2 is therefore half tinted, and none
    // of its 32 pixels matches either picture.
    bench.Start("Fade", Fade(8, colour));
    bench.Show(4);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(bench.owner.canvas.InkRow(y, colour), "########") << "filled without a frame, row " << y;
    bench.Show(2);
    EXPECT_EQ(bench.Count().other, 32) << "the old picture tinted towards the colour";
    bench.Show(8);
    EXPECT_EQ(bench.Count().fresh, 32) << "the new picture untinted";
}

// ---- Pixel ----

QRVPixelFX::PixelFXProperties* Pixels(uint8_t mode) {
    // The tests below use mode 0 for the dissolve, 1 for the grid, 2 for the sweep and 4 for a
    // value above them.
    auto* record = new QRVPixelFX::PixelFXProperties();
    record->m_Mode = mode;
    return record;
}

TEST(PixelTest, TheDissolveReachesEveryPixelOnceIn256Passes) {
    EffectBench bench(32, 48); // six whole tiles
    QRVTimedFX& effect = bench.Start("Pixel", Pixels(0));
    EXPECT_FALSE(effect.CanRunModal(true));
    EXPECT_EQ(effect.GetTotal(), 256);
    // A tile is 16 by 16 pixels, so 32 x 48 holds 1536 / 256 = 6 tiles, and a pass adds one pixel
    // to each of them: 600 after 100 passes. The jumps between steps check that the passes skipped
    // over are drawn as well, and the exact count that no pass hits a pixel already shown.
    for (int32_t step : {1, 2, 100, 255, 256}) {
        bench.Show(step);
        EXPECT_EQ(bench.Count().fresh, 6 * step) << "a new pixel of every tile at each pass, step " << step;
    }
}

TEST(PixelTest, TheDissolveOfPartTilesStaysInsideTheRect) {
    // Neither side is a multiple of 16, so tiles are cut off at the edges. Passes whose pixel
    // falls outside the rect add nothing there, yet after all 256 the 20 x 20 pixels must be
    // complete.
    EffectBench bench(20, 20);
    bench.Start("Pixel", Pixels(0));
    bench.Show(256);
    EXPECT_EQ(bench.Count().fresh, 400);
}

TEST(PixelTest, TheGridDrawsEveryFourthLineOneFurtherEachPass) {
    // Even pass p draws the columns p / 2, p / 2 + 4 and so on, odd pass p the rows of the same
    // numbers. Four offsets in two directions make the 8 passes. Step n has run passes 0 to n - 1,
    // so step 5 includes pass 4, which draws column 2.
    EffectBench bench(3, 6);
    QRVTimedFX& effect = bench.Start("Pixel", Pixels(1));
    EXPECT_EQ(effect.GetTotal(), 8);
    bench.Show(1);
    EXPECT_EQ(bench.Row(1), "noo") << "pass 0: the first column";
    bench.Show(2);
    EXPECT_EQ(bench.Row(0), "nnn") << "pass 1: rows 0 and 4";
    EXPECT_EQ(bench.Row(4), "nnn");
    EXPECT_EQ(bench.Row(1), "noo");
    bench.Show(5);
    EXPECT_EQ(bench.Count().fresh, 18) << "passes 0, 2 and 4 drew the three columns";
}

TEST(PixelTest, TheSweepAlternatesColumnsAndRows) {
    EffectBench bench(100, 80);
    QRVTimedFX& effect = bench.Start("Pixel", Pixels(2));
    EXPECT_EQ(effect.GetTotal(), 256);
    // A step draws one line. The first run takes every fourth column, 100 / 4 = 25 of them, so
    // column 96 is drawn and 97 has to wait for a later run.
    bench.Show(25);
    EXPECT_EQ(bench.Count().fresh, 25 * 80) << "columns 0, 4, ..., 96";
    EXPECT_EQ(Seen(bench.owner, 96, 5), 'n');
    EXPECT_EQ(Seen(bench.owner, 97, 5), 'o');
    // The 20 rows add only 75 pixels apiece, because 25 pixels of each were already shown by the
    // columns: 2000 + 1500 = 3500.
    bench.Show(45);
    EXPECT_EQ(bench.Count().fresh, 25 * 80 + 20 * 75) << "then rows 0, 4, ..., 76";
    // There are 100 + 80 = 180 lines to draw, fewer than the 256 steps of the total, so the
    // picture is complete before the effect ends.
    bench.Show(180);
    EXPECT_EQ(bench.Count().fresh, 8000) << "180 lines reveal everything";
}

TEST(PixelTest, ModesAboveTheSweepDrawNothingUntilTheEnd) {
    EffectBench bench(10, 10);
    bench.Start("Pixel", Pixels(4));
    bench.Show(100);
    EXPECT_EQ(bench.Count().old, 100);
}

// ---- Blind ----

QRVBlindFX::BlindFXProperties* Blinds(int16_t count, uint8_t style, uint8_t stationary) {
    auto* record = new QRVBlindFX::BlindFXProperties();
    record->m_Count = count;
    record->m_Style = style;
    record->m_Stationary = stationary;
    return record;
}

struct BlindCase {
    const char* name;
    int16_t count;
    uint8_t style;
    // Doubles as the expected step total, since an edge moves one pixel a step. 400 pixels in 4
    // strips give 100; styles 2 and 3 grow on two sides at once and need only half, 50.
    int32_t stripSize;
    std::string block; // one 100-pixel strip at step 25, in tens of pixels
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const BlindCase& c, std::ostream* out) {
    *out << c.name;
}

class BlindTest : public ::testing::TestWithParam<BlindCase> {};

TEST_P(BlindTest, StripsGrowFromTheirEdges) {
    const BlindCase& param = GetParam();
    EffectBench bench(400, 2);
    // Stationary strips uncover the picture in place, which is what 'n' stands for in a row; a
    // moving picture would not read as 'n'.
    QRVTimedFX& effect = bench.Start("Blind", Blinds(param.count, param.style, 1));
    EXPECT_EQ(effect.GetTotal(), param.stripSize);
    // An edge has moved 20 pixels, two of the tens sampled below. From the middle it runs both
    // ways, from 50 to 30 and to 70, which gives four tens; from both edges it gives two at either
    // end.
    bench.Show(20);
    std::string tens;
    const std::string row = bench.Row(0);
    // One pixel in ten is enough, because the edges checked here lie on multiples of 10.
    for (int x = 0; x < 100; x += 10)
        tens += row[size_t(x)];
    EXPECT_EQ(tens, param.block);
    // With a count of 0 there is one strip of 400 pixels. Pixels 300 to 399 are then its far end
    // and still old, so they cannot match its start.
    if (param.count == 4) {
        EXPECT_EQ(row.substr(300), row.substr(0, 100)) << "every strip alike";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlindTest,
                         ::testing::Values(BlindCase{"FromTheStart", 4, 0, 100, "nnoooooooo"},
                                           BlindCase{"FromTheEnd", 4, 1, 100, "oooooooonn"},
                                           BlindCase{"FromTheMiddle", 4, 2, 50, "ooonnnnooo"},
                                           BlindCase{"FromBothEdges", 4, 3, 50, "nnoooooonn"},
                                           BlindCase{"UnknownStyleAsTheFirst", 4, 9, 100, "nnoooooooo"},
                                           BlindCase{"NoCountAsOne", 0, 0, 400, "nnoooooooo"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlindMovingTest, TheMovingPictureSlidesInWithTheEdge) {
    EffectBench bench(400, 2);
    bench.Start("Blind", Blinds(4, 0, 0));
    // The strip is 100 wide and 25 of it are open, so the picture is read 100 - 25 = 75 columns
    // further on: column 0 shows 75. In the second strip, which starts at 100, column 124 shows
    // 199 and 125 is not reached yet.
    bench.Show(25);
    EXPECT_EQ(bench.owner.canvas.At(0, 1), PictureAt(75, 1)) << "shifted by strip size - width";
    EXPECT_EQ(bench.owner.canvas.At(124, 1), PictureAt(199, 1));
    EXPECT_EQ(Seen(bench.owner, 125, 1), 'o');
}

// ---- Block and Jigsaw ----

using Cells = std::vector<QRVBlockFX::Cell>;

QRVBlockFX::BlockFXProperties* Blocks(uint32_t columns, uint32_t rows, uint8_t order) {
    // The Jigsaw tests use this record too, since that effect takes the same columns, rows and
    // order.
    auto* record = new QRVBlockFX::BlockFXProperties();
    record->m_Columns = columns;
    record->m_Rows = rows;
    record->m_Order = order;
    return record;
}

const Cells& OrderOf(EffectBench& bench, uint32_t columns, uint32_t rows, uint8_t order) {
    // The list belongs to the effect just started, so callers finish with it before they start
    // another. The cast is unchecked and relies on the name "Block" creating a QRVBlockFX.
    return static_cast<QRVBlockFX&>(bench.Start("Block", Blocks(columns, rows, order))).GetCellOrder();
}

struct OrderCase {
    const char* name;
    uint32_t columns, rows;
    uint8_t order;
    // The leading cells only, as {column, row}. An empty list leaves the order itself unchecked,
    // which is how the random case is written.
    Cells begins;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class BlockOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BlockOrderTest, WalksTheCellsInItsOrder) {
    const OrderCase& param = GetParam();
    EffectBench bench(60, 60);
    const Cells& cells = OrderOf(bench, param.columns, param.rows, param.order);
    // Has to stop the test, because the iterator sum below would run past the end of a shorter
    // list.
    ASSERT_GE(cells.size(), param.begins.size());
    EXPECT_EQ(Cells(cells.begin(), cells.begin() + std::ptrdiff_t(param.begins.size())), param.begins);
}

// The zigzag runs down column 0 and up column 1. The diagonals hold cells of equal column + row
// and turn round at each new sum: {0, 1}, {1, 0}, then {2, 0}, {1, 1}, {0, 2}. The inward spiral
// starts down the left column, and the outward one is the same list read backwards. On a single
// row the spiral must stop at the end and not walk back over its cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockOrderTest,
    ::testing::Values(
        OrderCase{
            "ColumnsZigzag",
            4,
            3,
            6,
            {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 2}, {3, 1}, {3, 0}}},
        OrderCase{"Diagonals",
                  5,
                  4,
                  7,
                  {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        OrderCase{
            "InwardSpiral",
            4,
            3,
            8,
            {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {2, 1}}},
        OrderCase{
            "OutwardSpiral",
            4,
            3,
            9,
            {{2, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        OrderCase{"SpiralOnOneRow", 4, 1, 8, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        OrderCase{"OrdersAboveTenAreRandom", 2, 2, 200, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockOrderTest, EveryOrderVisitsEveryCellOnce) {
    EffectBench bench(60, 60);
    for (uint8_t order = 0; order <= 10; ++order) {
        // Grids one cell wide or high are included because a spiral or zigzag could easily go back
        // over its only line there.
        for (auto [columns, rows] :
             {std::pair{4u, 3u}, {5u, 4u}, {3u, 5u}, {1u, 6u}, {6u, 1u}, {7u, 2u}, {1u, 1u}}) {
            const Cells& cells = OrderOf(bench, columns, rows, order);
            std::set<std::pair<int32_t, int32_t>> seen;
            for (const QRVBlockFX::Cell& cell : cells) {
                EXPECT_TRUE(cell.column >= 0 && cell.column < int32_t(columns) && cell.row >= 0 &&
                            cell.row < int32_t(rows));
                seen.insert({cell.column, cell.row});
            }
            // Both counts are needed: a 4 x 3 list that repeats one cell and misses another still
            // has 12 entries, but only 11 different ones.
            EXPECT_EQ(cells.size(), size_t(columns * rows)) << int(order) << " " << columns << "x" << rows;
            EXPECT_EQ(seen.size(), size_t(columns * rows)) << int(order) << " " << columns << "x" << rows;
        }
    }
}

TEST(BlockTest, CellsBeyondThePixelsCountAsThePixels) {
    EffectBench bench(5, 3);
    // 0 columns are raised to 1 and 1000 rows cut to the 3 pixels of height. Order 6 then goes
    // down the single column, so two steps show rows 0 and 1 and leave row 2 old.
    QRVTimedFX& effect = bench.Start("Block", Blocks(0, 1000, 6));
    EXPECT_EQ(effect.GetTotal(), 3) << "one column, three rows of one pixel";
    bench.Show(2);
    EXPECT_EQ(bench.Row(0), "nnnnn");
    EXPECT_EQ(bench.Row(2), "ooooo");
}

struct JigsawCase {
    const char* name;
    int width, height;
    uint32_t columns, rows;
    // Pieces of cells of one size meet without gaps; the finished effect draws the picture whole anyway.
    bool evenCells;
};

void PrintTo(const JigsawCase& c, std::ostream* out) {
    *out << c.name;
}

class JigsawTest : public ::testing::TestWithParam<JigsawCase> {};

TEST_P(JigsawTest, PiecesShowOnlyOldOrNewPixelsAndEndOnTheWholePicture) {
    const JigsawCase& param = GetParam();
    EffectBench bench(param.width, param.height);
    QRVTimedFX& effect = bench.Start("Jigsaw", Blocks(param.columns, param.rows, 6));
    const int32_t total = effect.GetTotal();
    EXPECT_EQ(total, int32_t(param.columns * param.rows));
    // Partial steps must show some of both pictures. A puzzle of one piece has a total of 1, so
    // this loop does not run for it and only the finished picture is checked.
    for (int32_t step = 1; step < total; ++step) {
        bench.Show(step);
        const EffectBench::Counts counts = bench.Count();
        EXPECT_EQ(counts.other, 0) << step;
        EXPECT_GT(counts.fresh, 0) << step;
        EXPECT_GT(counts.old, 0) << step;
    }
    bench.Show(total);
    if (param.evenCells) {
        EXPECT_EQ(bench.Count().fresh, param.width * param.height) << "no holes between the pieces";
    }
    EXPECT_EQ(bench.Count().other, 0);
}

// The even cases divide exactly: 60 x 40 in 3 x 2 gives cells of 20 x 20, and 200 x 20 in 20 x 1
// gives 10 x 20. 50 / 4 and 37 / 3 leave remainders, so that case skips the check for holes.
INSTANTIATE_TEST_SUITE_P(Cases, JigsawTest,
                         ::testing::Values(JigsawCase{"OnePiece", 30, 20, 1, 1, true},
                                           JigsawCase{"ThreeByTwoEvenCells", 60, 40, 3, 2, true},
                                           JigsawCase{"UnevenCells", 50, 37, 4, 3, false},
                                           JigsawCase{"BitsBeyondTheGenerators", 200, 20, 20, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Scroll and Slide ----

QRVScrollFX::ScrollFXProperties* Scroll(int32_t dx, int32_t dy, int16_t wipe) {
    // A wipe of 0 moves the picture in, 1 uncovers it in place; dx and dy give the direction.
    auto* record = new QRVScrollFX::ScrollFXProperties();
    record->m_Dx = dx;
    record->m_Dy = dy;
    record->m_Wipe = wipe;
    return record;
}

TEST(ScrollTest, TheScrolledPictureEntersFromTheSideAndTheWipeUncoversItInPlace) {
    EffectBench bench(200, 100);
    QRVTimedFX& scroll = bench.Start("Scroll", Scroll(1, 0, 0));
    EXPECT_EQ(scroll.GetTotal(), 200);
    EXPECT_TRUE(scroll.CanRunModal(true));
    EXPECT_FALSE(scroll.CanRunModal(false));
    // 50 of 200 columns are open at the right edge. The moving picture is shifted by 200 - 50 =
    // 150, so column 150 shows its column 0 and column 199 its column 49.
    bench.Show(50);
    EXPECT_EQ(static_cast<QRVScrollFX&>(scroll).GetRevealedRect(), QRVRect(150, 0, 200, 100));
    EXPECT_EQ(Seen(bench.owner, 149, 10), 'o');
    EXPECT_EQ(bench.owner.canvas.At(150, 10), PictureAt(0, 10)) << "the picture's left columns";
    EXPECT_EQ(bench.owner.canvas.At(199, 10), PictureAt(49, 10));

    // The same strip is open as before, but the picture does not move, so the strip reads as 'n'.
    bench.Start("Scroll", Scroll(1, 0, 1));
    bench.Show(50);
    EXPECT_EQ(bench.Row(10), std::string(150, 'o') + std::string(50, 'n')) << "the picture's right columns";

    bench.Start("Scroll", Scroll(0, 0, 0));
    bench.Show(1);
    EXPECT_EQ(bench.Count().fresh, 200 * 100) << "no direction reveals everything at once";
}

QRVSlideFX::SlideFXProperties* Slide(int32_t dx, int32_t dy) {
    auto* record = new QRVSlideFX::SlideFXProperties();
    record->m_Dx = dx;
    record->m_Dy = dy;
    return record;
}

TEST(SlideTest, EachAxisMovesBothPicturesByItsOwnSign) {
    EffectBench bench(100, 200);
    auto& up = static_cast<QRVSlideFX&>(bench.Start("Slide", Slide(0, -1)));
    EXPECT_FALSE(up.CanRunModal(true));
    // Offsets are subtracted when drawing: -200 puts the picture 200 pixels lower, just below the
    // rect, and it rises as the offset goes to 0.
    EXPECT_EQ(up.GetPictureOffset().y, -200) << "drawn one height below its place";
    EXPECT_EQ(up.GetUnderOffset().y, 0) << "the old picture starts in place";
    up.DrawStep(200);
    EXPECT_EQ(up.GetPictureOffset().y, 0);
    EXPECT_EQ(up.GetUnderOffset().y, 200) << "and leaves upwards";

    auto& diagonal = static_cast<QRVSlideFX&>(bench.Start("Slide", Slide(1, -1)));
    // Half way on both axes, 50 of 100 pixels across and 100 of 200 down. The two pictures stay
    // one full side apart: 50 - (-50) = 100 and 100 - (-100) = 200.
    diagonal.DrawStep(100);
    EXPECT_EQ(diagonal.GetPictureOffset().x, 50);
    EXPECT_EQ(diagonal.GetUnderOffset().x, -50) << "right: -(W - o)";
    EXPECT_EQ(diagonal.GetPictureOffset().y, -100);
    EXPECT_EQ(diagonal.GetUnderOffset().y, 100) << "up: H + o";
    ASSERT_FALSE(bench.owner.scrolls.empty());
    EXPECT_EQ(bench.owner.scrolls.back().x, 50) << "the owner moves what it shows by the step's shift";
    // Wipes out what the step drew, so that the new pixels found below can only come from Paint.
    bench.owner.canvas.Fill(kOld);
    diagonal.Paint(QRVRect(0, 0, 100, 200), QRVRect(0, 0, 100, 200));
    // Pixel (x, y) shows the picture at (x + 50, y - 100). (0, 100) therefore reads (50, 0), while
    // (50, 100) would need column 100 and (0, 99) row -1, both outside the picture, so the old
    // pixels stay.
    EXPECT_EQ(bench.owner.canvas.At(0, 100), PictureAt(50, 0)) << "the picture drawn moved by -(ox, oy)";
    EXPECT_EQ(bench.owner.canvas.At(49, 199), PictureAt(99, 99));
    EXPECT_EQ(Seen(bench.owner, 50, 100), 'o');
    EXPECT_EQ(Seen(bench.owner, 0, 99), 'o');
}

// ---- Shape and Zoom ----

QRVShapeFX::ShapeFXProperties* Shape(uint8_t shape, int16_t ratio, int16_t points, int32_t rotation) {
    auto* record = new QRVShapeFX::ShapeFXProperties();
    record->m_Shape = shape;
    record->m_PointRatio = ratio;
    record->m_Points = points;
    record->m_Rotation = rotation;
    return record;
}

TEST(ShapeTest, TheLastCircleCoversItsTile) {
    EffectBench bench(100, 60);
    auto& circle = static_cast<QRVShapeFX&>(bench.Start("Shape", Shape(0, 256, 5, 0)));
    EXPECT_EQ(circle.GetTotal(), 500);
    EXPECT_EQ(circle.GetIncrement(), 5);
    // Half way the radius is about 29, well short of the corner, which lies sqrt(50 * 50 + 30 *
    // 30) = 58.3 from the middle. The final radius of 58 is what brings in the corner pixels.
    bench.Show(250);
    EXPECT_EQ(Seen(bench.owner, 50, 30), 'n');
    EXPECT_EQ(Seen(bench.owner, 0, 0), 'o');
    EXPECT_EQ(bench.Count().other, 0);
    bench.Show(500);
    EXPECT_EQ(bench.Count().fresh, 6000) << "radius 58 round (50, 30)";
}

// Gives the direction of a corner from the middle of the bounds in degrees. Because y grows
// downwards, straight up is -90, right is 0, and growing angles turn clockwise.
double AngleOf(const POINT& corner, const QRVRect& bounds) {
    const double cx = (bounds.left + bounds.right) / 2.0, cy = (bounds.top + bounds.bottom) / 2.0;
    return std::atan2(corner.y - cy, corner.x - cx) * 180 / 3.1415926535;
}

TEST(ShapeTest, PolygonsTurnByHalfASectorAndWithTheRotation) {
    EffectBench bench(100, 100);
    auto& plain = static_cast<QRVShapeFX&>(bench.Start("Shape", Shape(1, 256, 4, 0)));
    plain.DrawStep(250);
    const POINT upright = plain.GetShapePoints()[0];
    EXPECT_EQ(upright.x, 50);
    EXPECT_LT(upright.y, 50) << "the first corner straight up";

    // The negative ratio turns the polygon by half a sector: with 4 corners a sector is 90
    // degrees, so the first corner moves from -90 to -45. The tolerance of 2 is for corners
    // rounded to whole pixels.
    auto& turned = static_cast<QRVShapeFX&>(bench.Start("Shape", Shape(1, -256, 4, 0)));
    turned.DrawStep(250);
    EXPECT_NEAR(AngleOf(turned.GetShapePoints()[0], QRVRect(0, 0, 100, 100)), -45, 2);

    // The rotation grows with the step: 250 of 500 turns by 45 of the 90 degrees, from -90 to -45,
    // and the last step reaches 0.
    auto& rotating = static_cast<QRVShapeFX&>(bench.Start("Shape", Shape(1, 256, 4, 90)));
    rotating.DrawStep(250);
    EXPECT_NEAR(AngleOf(rotating.GetShapePoints()[0], QRVRect(0, 0, 100, 100)), -45, 2)
        << "45 degrees half way";
    rotating.DrawStep(500);
    EXPECT_NEAR(AngleOf(rotating.GetShapePoints()[0], QRVRect(0, 0, 100, 100)), 0, 2) << "90 at the end";
}

TEST(ShapeTest, PolygonsOfTooFewCornersDrawNothingAndStarsKeepThem) {
    EffectBench bench(60, 60);
    // Fewer than three corners enclose no area, so all 60 x 60 = 3600 pixels stay old well into
    // the effect.
    for (int16_t points : {0, 1, 2}) {
        bench.Start("Shape", Shape(1, 256, points, 0));
        bench.Show(300);
        EXPECT_EQ(bench.Count().old, 3600) << points;
    }
    // For shape 2 the same number is not turned away: two points still show part of the picture.
    bench.Start("Shape", Shape(2, 256, 2, 0));
    bench.Show(300);
    EXPECT_GT(bench.Count().fresh, 0) << "a star of two tips";
    EXPECT_EQ(bench.Count().other, 0);
}

QRVZoomFX::ZoomFXProperties* Zoom(uint8_t anchor) {
    auto* record = new QRVZoomFX::ZoomFXProperties();
    record->m_Anchor = anchor;
    return record;
}

TEST(ZoomTest, ShrunkFromTheCornerOrMagnifiedFromTheMiddle) {
    EffectBench bench(200, 100);
    auto& zoom = static_cast<QRVZoomFX&>(bench.Start("Zoom", Zoom(0)));
    EXPECT_EQ(zoom.GetTotal(), 1000);
    EXPECT_EQ(zoom.GetIncrement(), 5);
    // Here the zoom rect is where the whole picture is drawn: 500 of 1000 halves 200 x 100. Pixel
    // (50, 25) thus shows (100, 50), and (100, 50) is just outside.
    EXPECT_EQ(zoom.GetZoomRect(500), QRVRect(0, 0, 100, 50));
    bench.Show(500);
    EXPECT_EQ(bench.owner.canvas.At(0, 0), PictureAt(0, 0));
    EXPECT_EQ(bench.owner.canvas.At(50, 25), PictureAt(100, 50)) << "the whole picture at half size";
    EXPECT_EQ(Seen(bench.owner, 100, 50), 'o');

    auto& magnify = static_cast<QRVZoomFX&>(bench.Start("Zoom", Zoom(0x15)));
    // Drops the areas noted for the first zoom, so that the last entry checked below comes from
    // this one.
    bench.owner.dirty.clear();
    bench.Show(500);
    EXPECT_EQ(bench.owner.canvas.At(0, 0), PictureAt(50, 25)) << "the middle half fills the rect";
    EXPECT_EQ(bench.owner.canvas.At(198, 98), PictureAt(149, 74));
    // For this anchor the zoom rect is the part of the picture that gets stretched over the whole
    // rect. Pixel (198, 98) reads 50 + 198 / 2 = 149 and 25 + 98 / 2 = 74.
    EXPECT_EQ(magnify.GetZoomRect(500), QRVRect(50, 25, 150, 75));
    ASSERT_FALSE(bench.owner.dirty.empty());
    EXPECT_EQ(bench.owner.dirty.back(), QRVRect(0, 0, 200, 100)) << "every step repaints the whole rect";
}

} // namespace
} // namespace fxtest
