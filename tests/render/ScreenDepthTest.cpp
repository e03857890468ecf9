#include "render/RenderTestUtil.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

namespace {

QRVPalette& Greys() {
    static const RGBQUAD entries[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}, {64, 64, 64, 0}};
    static QRVPalette palette(entries, 4);
    return palette;
}

} // namespace

// Without a backend, locked copies have the screen's depth: on a palette screen the blend of white and black
// at 128 (127) is stored as the nearest palette grey; without a palette the copy stays at 24 bits.
TEST(ScreenDepthTest, LockedCopiesTakeTheScreensDepth) {
    struct Case {
        int screenBits;
        bool palette;
        int copyBits;
        COLORREF blended;
    } cases[] = {{8, true, 8, RGB(128, 128, 128)},
                 {8, false, 24, RGB(127, 127, 127)},
                 {16, true, 24, RGB(127, 127, 127)},
                 {24, true, 24, RGB(127, 127, 127)}};
    for (const Case& c : cases) {
        KHarnessOptions options;
        options.screen.bitsPerPixel = c.screenBits;
        KHeadlessHarness harness(options);
        KTestPlayer app;
        app.palette = c.palette ? &Greys() : nullptr;
        KCanvas source(2, 1), target(2, 1);
        source.Fill(RGB(255, 255, 255));
        target.Fill(RGB(0, 0, 0));

        uint8_t *bits = nullptr, *mask = nullptr;
        BITMAPINFOHEADER* header = nullptr;
        QRVRect area(0, 0, 2, 1);
        target.gc->LockBits(&bits, &mask, &header, area);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biBitCount, c.copyBits) << c.screenBits;
        target.gc->UnlockBits(false);

        source.gc->BlendBlit(*target.gc, nullptr, area, area, 128);
        EXPECT_EQ(target.At(1, 0), c.blended) << c.screenBits << " " << c.palette;
    }
}
