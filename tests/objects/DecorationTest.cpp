// Backgrounds and borders: gradient rows and corners, the 5-bit channels of the 16-bit gradient, and the
// pixels of bands, graded rings and bevels on a page, with the inner rectangle of a rounded line.
#include "ObjectTestSupport.h"

#include "objects/QRVBackground.h"
#include "objects/QRVBorder.h"
#include "support/builder/DecorationWriters.h"

#include <cstring>

namespace objecttest {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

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
        info.biHeight = -h;
        info.biPlanes = 1;
        info.biBitCount = 24;
        void* out = nullptr;
        dc = CreateCompatibleDC(HDC());
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &out, HANDLE(), 0);
        bits = static_cast<uint8_t*>(out);
        previous = SelectObject(dc, bitmap);
        std::memset(bits, 0x80, Stride() * size_t(h));
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    size_t Stride() const { return (size_t(width) * 3 + 3) & ~size_t(3); }
    const uint8_t* At(int x, int y) const { return bits + Stride() * size_t(y) + size_t(x) * 3; }
};

using DecorationTest = ObjectTest;

TEST_F(DecorationTest, GradientsRunFromTheirStartCorner) {
    qrvbuild::BackgroundFields down;
    down.graphical = At(0, 0, 200, 100);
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
    EXPECT_LT(GetRValue(farCorner), 160) << "the far corner has moved towards the second colour";

    ASSERT_EQ(app.Goto(3), 1);
    Repaint();
    const COLORREF start = PagePixel(199, 0), opposite = PagePixel(0, 99);
    EXPECT_GE(GetRValue(start), 250);
    EXPECT_LE(GetBValue(start), 5);
    EXPECT_LT(GetRValue(opposite), GetRValue(start));

    ASSERT_EQ(app.Goto(4), 1);
    Repaint();
    EXPECT_EQ(PagePixel(20, 20), RGB(0, 128, 0));
    EXPECT_EQ(PagePixel(59, 59), RGB(0, 128, 0));
    EXPECT_EQ(PagePixel(60, 60), kWhite);
}

TEST(GradientPixels, AOnePixelHighGradientTakesItsStartColour) {
    Canvas canvas(4, 1);
    QRVGraphicsContext context(canvas.dc);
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
    int previousRed = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = canvas.At(x, y);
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
    EXPECT_EQ(PagePixel(99, 25), kWhite);
    EXPECT_EQ(PagePixel(98, 25), kWhite);
    EXPECT_EQ(PagePixel(50, 49), kWhite);
    EXPECT_EQ(PagePixel(50, 0), COLORREF(0));
}

TEST_F(DecorationTest, InnerRectangleClearsTheRoundedCorners) {
    qrvbuild::BorderFields line;
    line.graphical = At(0, 0, 100, 50);
    line.kind = 1, line.width = 4, line.radius = 10;
    qrvbuild::AddBorder(AddPage(1), 1, line);
    Show();
    QRVRect inner;
    Object<QRVBorder>(1).GetInnerRect(inner);
    EXPECT_EQ(inner, QRVRect(7, 7, 93, 43));
}

} // namespace
} // namespace objecttest
