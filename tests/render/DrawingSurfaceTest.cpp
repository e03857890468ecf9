/*
 * Checks drawing surfaces from dirty rectangle to pixel: how a surface merges and flushes its
 * dirty list, which page objects a screen buffer paints, and how bitmap surfaces size themselves
 * and lend out their bits. The screen buffer tests share a page of coloured objects that note
 * their names in one list when drawn, so a test can compare the paint order as well as the
 * resulting pixels. Pixels are read back by locking a small rectangle or through the surface's
 * device context. Tests that build bitmaps set up a headless harness first.
 */
#include "SurfaceTestObjects.h"

#include "render/QRVBitmapGraphicalObjectSurface.h"
#include "render/QRVBitmapObjectSurface.h"
#include "render/QRVScreenBuffer.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace surfacetest;

namespace {

// A bitmap surface whose dirty rectangles nobody paints.
class PlainSurface : public QRVBitmapObjectSurface {
public:
    using QRVBitmapObjectSurface::QRVBitmapObjectSurface;
    void PaintRect(const QRVRect&) override {}
};

// The rectangles are added in the order given, and `listed` is the expected content of the dirty
// list afterwards.
struct DirtyCase {
    const char* name;
    std::vector<QRVRect> added;
    std::vector<QRVRect> listed;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const DirtyCase& c, std::ostream* out) {
    *out << c.name;
}

class DirtyRectTest : public ::testing::TestWithParam<DirtyCase> {};

TEST_P(DirtyRectTest, MergesIntoTheNewestOverlapOnly) {
    NotingSurface surface;
    for (const QRVRect& rect : GetParam().added)
        surface.AddDirtyRect(rect);
    // Vector equality compares order too, so a rectangle that grows must also keep its place in
    // the list.
    EXPECT_EQ(surface.GetDirtyRects(), GetParam().listed);
}

// The lambda at the end turns each case's name into part of the test name. gtest needs these to be
// unique and made of letters and digits. In the last case {8, 2, 22, 4} joined with {20, 0, 30,
// 10} gives {8, 0, 30, 10}.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectTest,
    ::testing::Values(
        DirtyCase{"Separate", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
        DirtyCase{
            "TouchingEdgeIsNotMerged", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 10, 10}, {10, 0, 20, 10}}},
        DirtyCase{"OverlapGrowsTheListedOne", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 15, 15}}},
        // Both listed rectangles overlap the new one: only the newest grows, and it then overlaps the
        // older one, which stays.
        DirtyCase{"OverlappingTwoGrowsOnlyTheNewest",
                  {{0, 0, 10, 10}, {20, 0, 30, 10}, {8, 2, 22, 4}},
                  {{0, 0, 10, 10}, {8, 0, 30, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingSurfaceTest, FlushPaintsWholeRectanglesThatMeetTheBoundsAndEmptiesTheList) {
    NotingSurface surface;
    surface.SetBounds({0, 0, 100, 100});
    surface.AddDirtyRect({200, 200, 210, 210}); // outside: dropped
    surface.AddDirtyRect({90, 90, 120, 120});   // crosses the edge: painted whole
    surface.AddDirtyRect({100, 0, 110, 10});    // touches the edge only: dropped
    surface.Flush();
    EXPECT_EQ(surface.m_painted, (std::vector<QRVRect>{{90, 90, 120, 120}}));
    EXPECT_TRUE(surface.GetDirtyRects().empty());
}

class ScreenBufferTest : public ::testing::Test {
protected:
    ScreenBufferTest() { m_view.m_page = &m_page; }

    ColourObject* Add(const char* name, const QRVRect& rect, COLORREF colour, bool opaque) {
        auto* object = new ColourObject(name, rect, colour, opaque, &m_drawn);
        m_page.Add(object);
        return object;
    }
    // Returns 0xFFFFFFFF when the lock yields no bits. RGB() leaves the top byte zero, so that
    // value cannot be mistaken for a colour.
    COLORREF PixelOf(QRVScreenBuffer& buffer, int x, int y) {
        uint8_t* bits = nullptr;
        BITMAPINFOHEADER* header = nullptr;
        QRVRect rect(x, y, x + 1, y + 1);
        buffer.LockBits(&bits, nullptr, &header, rect);
        if (!bits)
            return 0xFFFFFFFF;
        // Rows are padded to a multiple of four bytes: one pixel takes 3 bytes, and (3 + 3) & ~3
        // makes 4. LockBits may change `rect`, so the offset below is counted from its corner
        // after the call.
        const int stride = (header->biWidth * 3 + 3) & ~3;
        const uint8_t* pixel = bits + (y - rect.top) * stride + (x - rect.left) * 3;
        const COLORREF colour = RGB(pixel[2], pixel[1], pixel[0]);
        buffer.UnlockBits(false);
        return colour;
    }

    // Declared first, so it is constructed before the page and the view and destroyed after them.
    KHeadlessHarness m_harness;
    Page m_page;
    OwnerView m_view;
    std::vector<std::string> m_drawn;
};

TEST_F(ScreenBufferTest, PaintsFromTheTopmostOpaqueObjectThatCoversTheRectangle) {
    Add("background", {0, 0, 100, 100}, RGB(0, 0, 255), true);
    Add("panel", {10, 10, 60, 60}, RGB(0, 255, 0), true);
    Add("partial", {0, 0, 30, 30}, RGB(255, 0, 0), true); // covers the rectangle only in part
    Add("glass", {0, 0, 100, 100}, RGB(1, 1, 1), false);  // covers it but is not opaque
    QRVScreenBuffer buffer(&m_view, {0, 0, 100, 100}, false);
    buffer.PaintRect({20, 20, 50, 50});
    // "background" is missing because "panel" is opaque and encloses {20, 20, 50, 50}. The objects
    // added after "panel" are still drawn, in the order they were added.
    EXPECT_EQ(m_drawn, (std::vector<std::string>{"panel", "partial", "glass"}));
}

TEST_F(ScreenBufferTest, RectangleCoveredByNoOpaqueObjectIsWhiteUnderEveryObject) {
    Add("low", {0, 0, 10, 10}, RGB(0, 0, 255), true);
    Add("high", {50, 50, 60, 60}, RGB(255, 0, 0), false);
    QRVScreenBuffer buffer(&m_view, {0, 0, 100, 100}, false);
    buffer.PaintRect({0, 0, 100, 100});
    EXPECT_EQ(m_drawn, (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(PixelOf(buffer, 5, 5), RGB(0, 0, 255));
    // (30, 30) lies in neither object, so it shows the white ground.
    EXPECT_EQ(PixelOf(buffer, 30, 30), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(buffer, 55, 55), RGB(255, 0, 0));
}

TEST_F(ScreenBufferTest, InvalidationReachesTheViewAndTheFlushPaintsTheObjects) {
    Add("background", {0, 0, 100, 100}, RGB(0, 128, 0), true);
    QRVScreenBuffer buffer(&m_view, {0, 0, 100, 100}, false);
    // Building the bitmap invalidates the whole buffer, and the view hears of it.
    EXPECT_EQ(m_view.m_surface.GetDirtyRects(), (std::vector<QRVRect>{{0, 0, 100, 100}}));
    // No PaintRect call comes first: the invalidation made during construction is enough for the
    // flush to paint everything, out to the last pixel at (99, 99).
    buffer.Flush();
    EXPECT_EQ(m_drawn, (std::vector<std::string>{"background"}));
    EXPECT_EQ(PixelOf(buffer, 99, 99), RGB(0, 128, 0));
}

TEST_F(ScreenBufferTest, NothingIsPaintedWithoutAPage) {
    m_view.m_page = nullptr;
    QRVScreenBuffer buffer(&m_view, {0, 0, 10, 10}, false);
    buffer.PaintRect({0, 0, 10, 10});
    // Black, not white: without a page even the white ground is left out.
    EXPECT_EQ(PixelOf(buffer, 5, 5), RGB(0, 0, 0));
}

TEST_F(ScreenBufferTest, ObjectSurfaceIsAtMostTwiceItsParentsSize) {
    QRVScreenBuffer parent(&m_view, {0, 0, 150, 100}, false);
    ColourObject object("big", {0, 0, 400, 300}, 0, true, &m_drawn);
    QRVBitmapGraphicalObjectSurface surface(object, false, false, &m_view, 24, 0, &parent);
    // Twice 150 by 100 is 300 by 200, so both sides of the 400 by 300 object are cut. The bitmap
    // itself is checked below, since bounds and bitmap could disagree.
    EXPECT_EQ(surface.GetBounds(), QRVRect(0, 0, 300, 200));
    BITMAP info;
    ASSERT_NE(GetObjectA(surface.GetBitmap(), sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 300);
    EXPECT_EQ(info.bmHeight, 200);
}

TEST(BitmapSurfaceTest, UnsetBoundsMakeOnePixel) {
    KHeadlessHarness harness;
    PlainSurface surface(QRVRect(), false, false, nullptr, nullptr);
    EXPECT_EQ(surface.GetBounds(), QRVRect(0, 0, 1, 1));
    BITMAP info;
    ASSERT_NE(GetObjectA(surface.GetBitmap(), sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
}

TEST(BitmapSurfaceTest, SixteenBitLockOfFivePixelsIsWidenedToSixWithinTheBitmap) {
    KHarnessOptions options;
    options.screen.bitsPerPixel = 16;
    KHeadlessHarness harness(options);
    PlainSurface surface({0, 0, 40, 20}, false, false, nullptr, nullptr);
    ASSERT_FALSE(surface.IsDibSection());
    ASSERT_EQ(surface.GetDepth(), 16);
    uint8_t* bits = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    QRVRect rect(10, 5, 15, 8);
    surface.LockBits(&bits, nullptr, &header, rect);
    ASSERT_NE(bits, nullptr);
    // Five 16-bit pixels take 10 bytes, and padding to a multiple of four makes 12, which is room
    // for six. Both the header and the caller's rectangle report the widened size.
    EXPECT_EQ(header->biWidth, 6);
    EXPECT_EQ(rect, QRVRect(10, 5, 16, 8));
    surface.UnlockBits(false);

    // At the right edge the widened copy stops at the bitmap.
    QRVRect edge(35, 5, 40, 8);
    surface.LockBits(&bits, nullptr, &header, edge);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(edge, QRVRect(35, 5, 40, 8));
    EXPECT_EQ(header->biWidth, 5);
    surface.UnlockBits(false);

    QRVRect outside(100, 100, 110, 110);
    // `bits` and `header` still hold values from the lock before, so the null checks show that
    // this call clears them.
    surface.LockBits(&bits, nullptr, &header, outside);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(header, nullptr);
}

TEST(BitmapSurfaceTest, DeviceBitmapLockWritesBackAtTheLockedPlace) {
    KHeadlessHarness harness;
    PlainSurface surface({100, 100, 120, 110}, false, false, nullptr, nullptr);
    ASSERT_FALSE(surface.IsDibSection());
    uint8_t* bits = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    // The bounds start at (100, 100), so this rectangle begins at pixel (4, 2) of the bitmap.
    // LockBits takes surface coordinates, while GetPixel below takes bitmap coordinates.
    QRVRect rect(104, 102, 106, 104);
    surface.LockBits(&bits, nullptr, &header, rect);
    ASSERT_NE(bits, nullptr);
    bits[0] = 0x11, bits[1] = 0x22, bits[2] = 0x33; // the copy's top-left pixel
    surface.UnlockBits(true);
    // Bytes are stored blue, green, red, hence the reversed order in RGB(). The neighbour at (5,
    // 2) was locked too but not changed, and must stay black.
    EXPECT_EQ(GetPixel(surface.GetContext()->GetMainDC(), 4, 2), RGB(0x33, 0x22, 0x11));
    EXPECT_EQ(GetPixel(surface.GetContext()->GetMainDC(), 5, 2), RGB(0, 0, 0));
}

} // namespace
