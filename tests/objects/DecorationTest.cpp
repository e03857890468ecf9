// Backgrounds and borders: gradient rows and corners, the 5-bit channels of the 16-bit gradient, and the
// pixels of bands, graded rings and bevels on a page, with the inner rectangle of a rounded line.
#include "ObjectTestSupport.h"

#include "objects/QRVBackground.h"
#include "objects/QRVBorder.h"
#include "platform/WinCrt.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/ResourceWriters.h"

#include <cstring>
#include <set>

namespace objecttest {
namespace {

// A COLORREF keeps red in its lowest byte, then green, then blue, the reverse of the byte order in
// the canvas's pixel rows.
constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// Right and bottom are exclusive: an object at (20, 20, 60, 60) has its last pixel at (59, 59).
// Fields other than the four edges keep their defaults.
qrvbuild::GraphicalObjectFields At(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    qrvbuild::GraphicalObjectFields fields;
    fields.left = left, fields.top = top, fields.right = right, fields.bottom = bottom;
    return fields;
}

COLORREF Grey(int32_t level) { return RGB(level, level, level); }

// A 24-bit top-down bitmap selected into a memory DC.
struct Canvas {
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    uint8_t* bits = nullptr;

    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFOHEADER info{};
        info.biSize = sizeof(info);
        info.biWidth = w;
        // A negative height makes the DIB top-down, so row 0 comes first in memory and At can
        // count rows from the start of the buffer.
        info.biHeight = -h;
        info.biPlanes = 1;
        info.biBitCount = 24;
        void* out = nullptr;
        dc = CreateCompatibleDC(HDC());
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &out, HANDLE(), 0);
        bits = static_cast<uint8_t*>(out);
        previous = SelectObject(dc, bitmap);
        // Gives every pixel a known start value of 128 per channel, so one that painting misses
        // cannot match a colour such as RGB(10, 20, 30).
        std::memset(bits, 0x80, Stride() * size_t(h));
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the previous one goes back
    // first; only then are the bitmap and the DC released.
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // DIB rows are padded to a multiple of four bytes: a width of 4 takes 12 bytes as it is, while
    // a width of 5 needs 15 and takes 16.
    size_t Stride() const { return (size_t(width) * 3 + 3) & ~size_t(3); }
    // The three bytes at the result are blue, green, red, so p[2] is the red channel. The
    // coordinates are not checked and must lie within width and height.
    const uint8_t* At(int x, int y) const { return bits + Stride() * size_t(y) + size_t(x) * 3; }
};

using DecorationTest = ObjectTest;

TEST_F(DecorationTest, GradientsRunFromTheirStartCorner) {
    qrvbuild::BackgroundFields down;
    down.graphical = At(0, 0, 200, 100);
    // The levels 0 to 99 over 100 rows give one level per row, so row y must be exactly Grey(y).
    // Row 99 has to reach the second colour itself: stepping by the height instead of height minus
    // one would leave row 50 at 99 * 50 / 100 = 49.
    down.kind = 2, down.colour = 0, down.secondColour = Grey(99), down.direction = 0;
    qrvbuild::AddBackground(AddPage(1), 1, down);
    qrvbuild::BackgroundFields topLeft = down;
    topLeft.colour = kRed, topLeft.secondColour = kBlue, topLeft.direction = 2;
    qrvbuild::AddBackground(AddPage(2), 1, topLeft);
    qrvbuild::BackgroundFields topRight = topLeft;
    topRight.direction = 3;
    qrvbuild::AddBackground(AddPage(3), 1, topRight);
    qrvbuild::BackgroundFields solid;
    solid.graphical = At(20, 20, 60, 60);
    solid.kind = 1, solid.colour = RGB(0, 128, 0);
    qrvbuild::AddBackground(AddPage(4), 1, solid);
    ObjectApp& app = Play();

    ASSERT_EQ(app.Goto(1), 1);
    Repaint();
    for (int32_t row : {0, 1, 50, 98, 99})
        EXPECT_EQ(PagePixel(100, row), Grey(row)) << "row " << row;

    ASSERT_EQ(app.Goto(2), 1);
    Repaint();
    EXPECT_EQ(PagePixel(0, 0), kRed);
    const COLORREF farCorner = PagePixel(199, 99);
    // A loose bound: red has to fall from 255 to below 160 here, but the corner need not reach
    // pure blue.
    EXPECT_LT(GetRValue(farCorner), 160) << "the far corner has moved towards the second colour";

    ASSERT_EQ(app.Goto(3), 1);
    Repaint();
    // Direction 3 starts at the top right, so the start is read at x 199 and the opposite end at
    // the bottom left. The start is allowed a deviation of 5 per channel.
    const COLORREF start = PagePixel(199, 0), opposite = PagePixel(0, 99);
    EXPECT_GE(GetRValue(start), 250);
    EXPECT_LE(GetBValue(start), 5);
    EXPECT_LT(GetRValue(opposite), GetRValue(start));

    ASSERT_EQ(app.Goto(4), 1);
    Repaint();
    EXPECT_EQ(PagePixel(20, 20), RGB(0, 128, 0));
    EXPECT_EQ(PagePixel(59, 59), RGB(0, 128, 0));
    // The first pixel past the exclusive right and bottom edges still shows the page.
    EXPECT_EQ(PagePixel(60, 60), kWhite);
}

TEST(GradientPixels, AOnePixelHighGradientTakesItsStartColour) {
    Canvas canvas(4, 1);
    // Declared after the canvas, so the context is destroyed while the DC still exists.
    QRVGraphicsContext context(canvas.dc);
    // With a single row the distance from first to last row is zero, the edge case for any step
    // computed from height minus one.
    paintBackgroundFill(context, 2, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1), RGB(10, 20, 30), kWhite, 0);
    for (int x = 0; x < 4; ++x) {
        const uint8_t* p = canvas.At(x, 0);
        EXPECT_EQ(RGB(p[2], p[1], p[0]), RGB(10, 20, 30)) << x;
    }
}

TEST(GradientPixels, SixteenBitChannelsAreMultiplesOfEight) {
    Canvas canvas(64, 64);
    QRVGraphicsContext context(canvas.dc);
    paintGradient16Bit(context, QRVRect(0, 0, 64, 64), RGB(3, 100, 250), RGB(250, 7, 0), 2);
    // Lies below any possible mean, so row 0 passes by itself and the comparison that counts is
    // row 63 being redder than row 0.
    int previousRed = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = canvas.At(x, y);
            // Five bits per channel leave the low three bits of each byte at zero: a level of 100
            // can only appear as a neighbour such as 96 or 104.
            ASSERT_EQ(p[0] % 8, 0);
            ASSERT_EQ(p[1] % 8, 0);
            ASSERT_EQ(p[2] % 8, 0);
        }
    // The carried error keeps the average on the gradient: a row's mean red stays within a step of it.
    for (int y : {0, 63}) {
        int sum = 0;
        for (int x = 0; x < 64; ++x)
            sum += canvas.At(x, y)[2];
        const int mean = sum / 64;
        EXPECT_GT(mean, previousRed);
        previousRed = mean;
    }
}

TEST_F(DecorationTest, BordersDrawTheirBandsRingsAndBevels) {
    struct Row {
        const char* name;
        qrvbuild::BorderFields fields;
        // Pixels from the left edge inwards along the middle row.
        std::vector<COLORREF> left;
    };
    auto border = [](uint8_t kind, int16_t width, COLORREF c1, COLORREF c2) {
        qrvbuild::BorderFields f;
        f.graphical = At(0, 0, 100, 50);
        f.kind = kind, f.width = width, f.colour1 = c1, f.colour2 = c2;
        return f;
    };
    // Inside the border the white page shows.
    const COLORREF inside = kWhite;
    // The last entry of each row is the page, so a border one pixel too wide fails as well. The
    // bands split a width of 10 into 3, 4 and 3. The graded ring loses a quarter of 255 per pixel,
    // giving 255, 191, 127 and 63, and its fifth pixel repeats 63 instead of reaching black.
    const Row rows[] = {
        {"line", border(1, 2, kRed, 0), {kRed, kRed, inside}},
        {"bands", border(2, 10, kRed, kBlue),
         {kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue, kRed, kRed, kRed, inside}},
        {"graded", border(3, 5, kWhite, 0), {kWhite, Grey(191), Grey(127), Grey(63), Grey(63), inside}},
        {"sunken bevel", border(101, 2, kWhite, 0), {0, 0, inside}},
        {"raised bevel", border(100, 2, kWhite, 0), {kWhite, kWhite, inside}},
    };
    int32_t page = 0;
    for (const Row& row : rows)
        qrvbuild::AddBorder(AddPage(++page), 1, row.fields);
    ObjectApp& app = Play();
    // Restarts the count so that the second loop visits the pages in the order in which the first
    // one made them.
    page = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(app.Goto(++page), 1);
        Repaint();
        for (size_t x = 0; x < row.left.size(); ++x)
            EXPECT_EQ(PagePixel(int32_t(x), 25), row.left[x]) << "x " << x;
    }
    // The bevels' far edges take the other colour: a sunken bevel is lit from the bottom right.
    ASSERT_EQ(app.Goto(4), 1);
    Repaint();
    // Page 4 holds the fourth row, the sunken bevel. Its width of 2 covers columns 98 and 99 on
    // the right, while the top edge shares the black of the left one.
    EXPECT_EQ(PagePixel(99, 25), kWhite);
    EXPECT_EQ(PagePixel(98, 25), kWhite);
    EXPECT_EQ(PagePixel(50, 49), kWhite);
    EXPECT_EQ(PagePixel(50, 0), COLORREF(0));
}

// Borders that cut the mask do so in the surface of the object they lie in: outside their shape that
// object lets the page show through. Each row puts one border over a fill object of the same rectangle.
TEST_F(DecorationTest, RoundedAndShapedBordersCutTheMaskOfTheObjectTheyLieIn) {
    struct Row {
        const char* name;
        uint8_t kind;
        int16_t width, radius;
        bool cornersCut;
    };
    const Row rows[] = {
        {"line of width 0 with a radius", 1, 0, 10, true},
        {"ellipse", 4, 1, 0, true},
        {"graded of width 1 with a radius draws no ring", 3, 1, 5, false},
        {"picture naming nothing", 5, 1, 0, false},
    };
    int32_t page = 0;
    for (const Row& row : rows) {
        qrvbuild::FolderBuilder& holder = AddFill(AddPage(++page), 1, At(0, 0, 100, 50));
        qrvbuild::BorderFields border;
        border.graphical = At(0, 0, 100, 50);
        border.kind = row.kind, border.width = row.width, border.radius = row.radius;
        border.colour1 = kRed, border.colour2 = kBlue;
        // Set for every row, but it is meant for the picture row: this test adds no resource 99,
        // so the reference finds nothing to draw.
        border.picture = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 99};
        qrvbuild::AddBorder(holder, 2, border);
    }
    ObjectApp& app = Play();
    const COLORREF fill = FillObject::ColourOf(1);
    page = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(app.Goto(++page), 1);
        Repaint();
        // White means the mask was cut and the page shows through. In the uncut rows the corner
        // must be the fill's own colour, which also proves that no red or blue border pixel was
        // drawn there.
        const COLORREF corner = row.cornersCut ? kWhite : fill;
        EXPECT_EQ(PagePixel(0, 0), corner);
        EXPECT_EQ(PagePixel(1, 1), corner);
        EXPECT_EQ(PagePixel(99, 49), corner);
        EXPECT_EQ(PagePixel(50, 25), fill) << "inside the shape the object stays";
        EXPECT_EQ(PagePixel(20, 25), fill);
    }
}

// A translucent bevel tints strips that overlap at three corners; there the page is tinted twice, in
// the order left, top, right, bottom. Tinting d with c at level 128 gives (c * 128 >> 8) + (d * 127 >> 8).
TEST_F(DecorationTest, ATranslucentBevelTintsItsOverlappingCornersTwice) {
    qrvbuild::BorderFields bevel;
    bevel.graphical = At(0, 0, 100, 50);
    bevel.kind = 100, bevel.width = 1, bevel.opacity = 128, bevel.colour1 = kRed, bevel.colour2 = kBlue;
    qrvbuild::AddBorder(AddPage(1), 1, bevel);
    Show();
    // White tinted once with red: red becomes (255 * 128 >> 8) + (255 * 127 >> 8) = 127 + 126 =
    // 253, while green and blue keep only 126.
    const COLORREF redOnce = RGB(253, 126, 126), blueOnce = RGB(126, 126, 253);
    // The top strip has to start right of the left one; if both covered this pixel it would be
    // tinted twice.
    EXPECT_EQ(PagePixel(0, 0), redOnce) << "only the left strip";
    EXPECT_EQ(PagePixel(50, 0), redOnce);
    EXPECT_EQ(PagePixel(0, 25), redOnce);
    EXPECT_EQ(PagePixel(99, 25), blueOnce);
    EXPECT_EQ(PagePixel(50, 49), blueOnce);
    // Blue over redOnce: red 253 * 127 >> 8 = 125, green 126 * 127 >> 8 = 62, blue 127 + 62 = 189.
    // The opposite order would swap red and blue, so the value also fixes the order of the strips.
    EXPECT_EQ(PagePixel(99, 0), RGB(125, 62, 189)) << "top, then right";
    EXPECT_EQ(PagePixel(0, 49), RGB(125, 62, 189)) << "left, then bottom";
    EXPECT_EQ(PagePixel(99, 49), RGB(62, 62, 252)) << "right, then bottom";
    EXPECT_EQ(PagePixel(50, 25), kWhite);
}

// On a screen of 256 colours with a palette of 17 greys the gradient is dithered with the runtime's
// random numbers: the same seed gives the same pixels, another seed others, and every row averages to
// its level of the gradient.
class PaletteGradientTest : public ObjectTest {
protected:
    PaletteGradientTest() : ObjectTest(8, 8, Greys()) {}
    // Static because it supplies an argument to the base constructor, before this object's own
    // part exists.
    static std::vector<uint32_t> Greys() {
        std::vector<uint32_t> greys;
        // Steps of 17 include both ends, 0 and 255, which makes 16 entries. The multiplication
        // repeats the level in all three colour bytes, 17 becoming 0x111111, so the byte order
        // does not matter.
        for (uint32_t level = 0; level <= 255; level += 17)
            greys.push_back(level * 0x010101);
        return greys;
    }
    // Seeding comes directly before the repaint so that the dithering starts at the same point of
    // the random sequence each time, and without the invalidation an unchanged object would not
    // need painting again. The pixels come back row after row, kPageWidth for each.
    std::vector<COLORREF> Rows(std::initializer_list<int32_t> rows, unsigned seed) {
        crt_srand(seed);
        Object(1).Invalidate();
        Repaint();
        std::vector<COLORREF> pixels;
        for (int32_t y : rows)
            for (int32_t x = 0; x < kPageWidth; ++x)
                pixels.push_back(PagePixel(x, y));
        return pixels;
    }
};

TEST_F(PaletteGradientTest, EightBitGradientsAreRepeatableWithASeedAndAverageToTheGradient) {
    qrvbuild::BackgroundFields down;
    down.graphical = At(0, 0, kPageWidth, kPageHeight);
    down.kind = 2, down.colour = 0, down.secondColour = kWhite, down.direction = 0;
    qrvbuild::AddBackground(AddPage(1), 1, down);
    Show();
    const auto rows = {20, 50, 80};
    const std::vector<COLORREF> first = Rows(rows, 1);
    EXPECT_EQ(Rows(rows, 1), first);
    EXPECT_NE(Rows(rows, 7), first) << "the noise follows the seed";

    // Runs on across the rows without a reset, because the pixels of all three lie end to end in
    // one vector.
    size_t at = 0;
    for (int32_t y : rows) {
        std::set<int32_t> levels;
        int32_t sum = 0;
        for (int32_t x = 0; x < kPageWidth; ++x, ++at) {
            const COLORREF pixel = first[at];
            ASSERT_EQ(GetRValue(pixel), GetGValue(pixel));
            ASSERT_EQ(GetRValue(pixel) % 17, 0) << "a colour of the palette";
            levels.insert(GetRValue(pixel));
            sum += GetRValue(pixel);
        }
        // The division truncates, and the mean of dithered pixels scatters around the level, so
        // the comparison below allows a difference of 2.
        const int32_t level = 255 * y / kPageHeight;
        EXPECT_NEAR(double(sum) / kPageWidth, level, 2.0) << "row " << y;
        EXPECT_GE(levels.size(), 2u) << "row " << y << " is dithered";
    }
}

TEST_F(DecorationTest, InnerRectangleClearsTheRoundedCorners) {
    qrvbuild::BorderFields line;
    line.graphical = At(0, 0, 100, 50);
    line.kind = 1, line.width = 4, line.radius = 10;
    qrvbuild::AddBorder(AddPage(1), 1, line);
    Show();
    QRVRect inner;
    Object<QRVBorder>(1).GetInnerRect(inner);
    // Every side moves in by 7, which is 3 more than the line's width of 4. An arc of radius 10
    // leaves 10 - 10 / sqrt(2), about 2.9, between its square corner and its middle on each axis.
    EXPECT_EQ(inner, QRVRect(7, 7, 93, 43));
}

} // namespace
} // namespace objecttest
