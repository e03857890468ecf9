/*
 * Exercises the graphics context on small canvases whose pixels are read back as strings, with '#'
 * where a pixel has the colour asked for and '.' elsewhere. A canvas can carry a mask beside its
 * picture, and many tests check that drawing leaves the mask white in the right places. Blits are
 * called on the source's context and take the target context, an optional second mask, the source
 * rectangle and then the target rectangle. The fixture's application object supplies the palette
 * and the MMX setting and collects reported errors.
 */
#include "render/QRVClipSaver.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVOffscreenBitmap.h"
#include "render/QRVOffscreenDIB.h"
#include "render/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// gtest builds the fixture anew for each test, and with it the application object that the test
// configures.
class GraphicsContextTest : public ::testing::Test {
protected:
    KTestPlayer app;
};

// Four greys: 0 black, 1 white, 2 (128), 3 (64).
QRVPalette& Greys() {
    // An RGBQUAD lists blue, green, red and a reserved byte. Both objects are static, so pointers
    // to the palette stay valid after the function returns.
    static const RGBQUAD entries[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}, {64, 64, 64, 0}};
    static QRVPalette palette(entries, 4);
    return palette;
}

} // namespace

TEST_F(GraphicsContextTest, ShapesReachTheMaskInWhiteAtTheOrigin) {
    // The fourth argument asks for a mask beside the picture.
    KCanvas canvas(6, 4, 24, true);
    QRVGraphicsContext& gc = *canvas.gc;
    gc.SetOrigin(10, 20);
    gc.SetSolidPen(kRed);
    gc.SetSolidBrush(kRed);
    // With the origin at (10, 20) this covers columns 1 to 3 of rows 1 and 2, because the right
    // and bottom edges are excluded.
    gc.DrawRectangle(QRVRect(11, 21, 14, 23));
    // GDI leaves out the end point of a line, so x runs from 10 to 15 and fills all six columns of
    // row 3.
    POINT line[] = {{10, 23}, {16, 23}};
    gc.DrawPolyline(line, 2);
    EXPECT_EQ(line[0].x, 10); // the caller's points come back unshifted
    EXPECT_EQ(canvas.InkRow(0, kRed), "......");
    EXPECT_EQ(canvas.InkRow(1, kRed), ".###..");
    EXPECT_EQ(canvas.InkRow(2, kRed), ".###..");
    EXPECT_EQ(canvas.InkRow(3, kRed), "######");
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(canvas.MaskRow(y), canvas.InkRow(y, kRed)) << y;

    gc.ClearMaskRect(QRVRect(10, 20, 16, 24));
    // The mask calls use the same origin as the drawing calls: (15, 20) is column 5 of row 0.
    gc.SetMaskPixel(15, 20);
    EXPECT_EQ(canvas.MaskRow(0), ".....#");
    gc.ClearMaskPixel(15, 20);
    EXPECT_EQ(canvas.MaskRow(0), "......");
}

TEST_F(GraphicsContextTest, AContextWithoutMaskDrawsOnlyThePicture) {
    KCanvas canvas(4, 1);
    KCanvas other(4, 1, 24, true);
    QRVGraphicsContext& gc = *canvas.gc;
    // Without a mask these four calls must do nothing. The last has a target that does own a mask,
    // and that mask must stay black. The check at the end shows that none of them reports an
    // error.
    gc.MarkMaskRect(QRVRect(0, 0, 4, 1));
    gc.SetMaskPen(true, 1, PS_SOLID);
    gc.SetMaskBrush(true);
    gc.BlitMask(*other.gc, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1), SRCCOPY);
    EXPECT_EQ(other.MaskRow(0), "....");
    // PatBlt takes a width and a height, not right and bottom edges, so this fills columns 1 and
    // 2.
    gc.PatBlt(1, 0, 2, 1, WHITENESS);
    EXPECT_EQ(canvas.InkRow(0, kWhite), ".##.");
    EXPECT_TRUE(app.errors.empty());
}

TEST_F(GraphicsContextTest, ClipRectsNestAndTheSaverPutsThemBack) {
    KCanvas canvas(8, 8);
    QRVGraphicsContext& gc = *canvas.gc;
    // An empty rectangle stands for "no clip", both when it is read here and when it is set at the
    // end of the test.
    EXPECT_EQ(gc.GetClipRect(), QRVRect());
    gc.SetOrigin(10, 20);
    gc.SetClipRect(QRVRect(12, 22, 30, 30));
    EXPECT_EQ(gc.GetClipRect(), QRVRect(12, 22, 30, 30));
    // A new clip can only narrow the current one: (12, 22, 30, 30) and (0, 0, 15, 25) have (12,
    // 22, 15, 25) in common.
    gc.SetClipRect(QRVRect(0, 0, 15, 25));
    EXPECT_EQ(gc.GetClipRect(), QRVRect(12, 22, 15, 25));
    {
        // Leaving this block must bring back both the origin and the clip that are changed inside
        // it.
        QRVClipSaver saver(gc);
        gc.SetOrigin(0, 0);
        gc.SetClipRect(QRVRect(100, 100, 110, 110)); // does not meet: everything is clipped
        gc.SetSolidBrush(kBlue);
        gc.SetSolidPen(kBlue);
        gc.DrawRectangle(QRVRect(0, 0, 8, 8));
        // Row 3 crosses the earlier clip, which covers columns 2 to 4 of the canvas. Ink would
        // show there if the new clip had been ignored instead of leaving nothing to draw on.
        EXPECT_EQ(canvas.InkRow(3, kBlue), "........");
    }
    EXPECT_EQ(gc.GetOrigin().x, 10);
    EXPECT_EQ(gc.GetClipRect(), QRVRect(12, 22, 15, 25));
    // This takes the clip away; it is not intersected with the current one like the rectangles
    // above.
    gc.SetClipRect(QRVRect());
    EXPECT_EQ(gc.GetClipRect(), QRVRect());
}

TEST_F(GraphicsContextTest, OpaqueBlitCopiesAndMarksTheMask) {
    KCanvas source(2, 1);
    source.Set(0, 0, kRed);
    source.Set(1, 0, kGreen);
    KCanvas target(4, 2, 24, true);
    // A source rectangle of zero width copies nothing, and the mask stays unmarked although the
    // target rectangle has an area.
    source.gc->Blit(*target.gc, nullptr, QRVRect(0, 0, 0, 1), QRVRect(0, 0, 1, 1));
    EXPECT_EQ(target.MaskRow(0), "....");
    source.gc->Blit(*target.gc, nullptr, QRVRect(0, 0, 2, 1), QRVRect(1, 0, 3, 1));
    EXPECT_EQ(target.InkRow(0, kRed), ".#..");
    EXPECT_EQ(target.InkRow(0, kGreen), "..#.");
    EXPECT_EQ(target.MaskRow(0), ".##.");
    source.gc->Blit(*target.gc, nullptr, QRVRect(0, 0, 2, 1), QRVRect(0, 1, 4, 2)); // stretched
    EXPECT_EQ(target.InkRow(1, kRed), "##..");
    EXPECT_EQ(target.InkRow(1, kGreen), "..##");
}

TEST_F(GraphicsContextTest, TransparentBlitCopiesOnlyWhereTheMasksAreWhite) {
    KCanvas source(4, 1, 24, true);
    source.Fill(kRed);
    // The source mask is white at columns 1 and 3, and the second mask at 2 and 3. With the source
    // mask alone two pixels are copied; with both, only column 3 is.
    source.Cover(1, 0, true);
    source.Cover(3, 0, true);
    KCanvas second(4, 1, 24, true);
    second.Cover(2, 0, true);
    second.Cover(3, 0, true);

    KCanvas target(4, 1, 24, true);
    target.Fill(kGrey);
    source.gc->Blit(*target.gc, nullptr, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1));
    EXPECT_EQ(target.InkRow(0, kRed), ".#.#");
    EXPECT_EQ(target.InkRow(0, kGrey), "#.#.");
    // Only the copied pixels are marked, not the whole target rectangle.
    EXPECT_EQ(target.MaskRow(0), ".#.#");

    KCanvas limited(4, 1, 24, true);
    limited.Fill(kGrey);
    source.gc->Blit(*limited.gc, second.gc.get(), QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1));
    EXPECT_EQ(limited.InkRow(0, kRed), "...#");
    EXPECT_EQ(limited.InkRow(0, kGrey), "###.");
}

TEST_F(GraphicsContextTest, MaskedDIBDrawsTheImageWhereItsKeyMaskIsOpaque) {
    // A 40-byte header followed by one row: four pixels of three bytes make 12, already a multiple
    // of four, so no padding is needed.
    std::vector<uint8_t> block(40 + 12, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    header->biSize = 40;
    header->biWidth = 4;
    header->biHeight = 1;
    header->biPlanes = 1;
    header->biBitCount = 24;
    QRVDIB image(block.data(), block.size());
    const COLORREF key = RGB(1, 2, 3);
    const COLORREF pixels[] = {kRed, key, kGreen, key};
    for (int x = 0; x < 4; ++x) {
        uint8_t* p = image.GetPixelAddress(x, 0);
        // Pixels are stored blue, green, red.
        p[0] = GetBValue(pixels[x]), p[1] = GetGValue(pixels[x]), p[2] = GetRValue(pixels[x]);
    }
    QRVDIB mask;
    // The mask takes its size from the image's header and must exist before BuildMask fills it.
    // Pixels equal to `key` become transparent, so columns 1 and 3 keep the target's grey.
    mask.CreateMask(image.GetHeader());
    ASSERT_TRUE(mask.BuildMask(image, key));

    KCanvas target(4, 1, 24, true);
    target.Fill(kGrey);
    target.gc->DrawMaskedDIB(QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1), image.GetHeader(), mask.GetHeader(),
                             image.GetBits(), mask.GetBits());
    EXPECT_EQ(target.InkRow(0, kRed), "#...");
    EXPECT_EQ(target.InkRow(0, kGreen), "..#.");
    EXPECT_EQ(target.InkRow(0, kGrey), ".#.#");
    EXPECT_EQ(target.MaskRow(0), "#.#.");
}

// Source 1 onto target 1 at level 128: 1 with MMX, 0 without; the last pixel of the copy always takes the
// plain formula.
TEST_F(GraphicsContextTest, BlendOf24BitPixelsFollowsEachProcessorsFormula) {
    for (int mmx : {1, 0}) {
        app.SetMmx(mmx);
        KCanvas source(3, 2);
        KCanvas target(3, 2, 24, true);
        source.Fill(RGB(1, 1, 1));
        target.Fill(RGB(1, 1, 1));
        source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 3, 2), QRVRect(0, 0, 3, 2), 128);
        const COLORREF one = RGB(1, 1, 1);
        // The plain formula shifts each product on its own: (1 * 128) >> 8 is 0, twice, giving 0.
        // The MMX formula adds first: (128 + 128) >> 8 is 1. Row 1 differs from row 0 only in its
        // last column, which is the last pixel of the whole copy.
        EXPECT_EQ(target.InkRow(0, one), mmx ? "###" : "...") << mmx;
        EXPECT_EQ(target.InkRow(1, one), mmx ? "##." : "...") << mmx;
        EXPECT_EQ(target.MaskRow(1), "###");
    }
    // Elsewhere the formulas meet: (200 * 64 + 100 * 192) >> 8 = 75 + 50 = 125.
    for (int mmx : {1, 0}) {
        app.SetMmx(mmx);
        KCanvas source(2, 1), target(2, 1);
        source.Fill(RGB(200, 0, 255));
        target.Fill(RGB(100, 0, 0));
        source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 2, 1), QRVRect(0, 0, 2, 1), 64);
        // Blue is (255 * 64) >> 8 = 63 under both formulas, because the target adds nothing to it.
        EXPECT_EQ(target.At(0, 0), RGB(125, 0, 63)) << mmx;
    }
}

// Rows long enough for the vector steps: every byte against the formulas themselves.
TEST_F(GraphicsContextTest, WideRowsBlendAndTintByteForByte) {
    // 21 pixels make 63 bytes, which is not a multiple of the eight an MMX register holds, so the
    // end of the row is tested as well as the full steps.
    const int w = 21;
    // Both patterns wrap at 256, which spreads the bytes over the whole range, so that the two
    // formulas give different results at some of them.
    auto sourceByte = [](int i) { return uint8_t(23 * i + 7); };
    auto targetByte = [](int i) { return uint8_t(200 - 13 * i); };
    for (int mmx : {1, 0}) {
        app.SetMmx(mmx);
        KCanvas source(w, 1), target(w, 1);
        for (int i = 0; i < 3 * w; ++i) {
            source.image.bits[i] = sourceByte(i);
            target.image.bits[i] = targetByte(i);
        }
        source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, w, 1), QRVRect(0, 0, w, 1), 77);
        for (int i = 0; i < 3 * w; ++i) {
            const int s = sourceByte(i), d = targetByte(i);
            const bool plain = !mmx || i >= 3 * (w - 1); // the last pixel always takes the plain formula
            // 179 is 256 - 77. Byte 2 tells the formulas apart: with s = 53 and d = 174, plain
            // gives 121 + 15 = 136, while adding before the shift gives 35227 >> 8 = 137.
            const int expected = plain ? ((d * 179) >> 8) + ((s * 77) >> 8) : (s * 77 + d * 179) >> 8;
            ASSERT_EQ(target.image.bits[i], expected) << "mmx " << mmx << " byte " << i;
        }
    }
    KCanvas tinted(w, 1);
    for (int i = 0; i < 3 * w; ++i)
        tinted.image.bits[i] = targetByte(i);
    const COLORREF colour = RGB(10, 120, 250);
    tinted.gc->TintRect(QRVRect(0, 0, w, 1), colour, 90);
    const int channel[3] = {250, 120, 10}; // blue, green, red
    // 165 is 255 - 90, so a tint's weights add up to 255 where a blend's add up to 256. For byte 0
    // that is (250 * 90) >> 8 = 87 plus (200 * 165) >> 8 = 128, together 215.
    for (int i = 0; i < 3 * w; ++i)
        ASSERT_EQ(tinted.image.bits[i], ((channel[i % 3] * 90) >> 8) + ((targetByte(i) * 165) >> 8)) << i;
}

TEST_F(GraphicsContextTest, BlendLevelsMasksAndStretching) {
    KCanvas source(4, 1, 24, true, true);
    source.Set(0, 0, kRed);
    source.Set(1, 0, kGreen);
    source.Set(2, 0, kBlue);
    source.Set(3, 0, kWhite);
    // Column 1, the green pixel, is left uncovered, so green must not turn up in any of the blends
    // below.
    source.Cover(0, 0, true);
    source.Cover(2, 0, true);
    source.Cover(3, 0, true);

    KCanvas target(4, 1, 24, true, true);
    target.Fill(kGrey);
    source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1), 0);
    EXPECT_EQ(target.InkRow(0, kGrey), "####");
    // The mark fills the whole target rectangle, including column 1, which the source mask keeps
    // out of the picture.
    EXPECT_EQ(target.MaskRow(0), "####"); // marked whatever the level

    // At 256 the target's weight is 0, so covered pixels take the source colour exactly.
    source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1), 256);
    EXPECT_EQ(target.At(0, 0), kRed);
    EXPECT_EQ(target.At(1, 0), kGrey);
    EXPECT_EQ(target.At(2, 0), kBlue);

    // A second mask narrower than the source limits the copy to its own pixels.
    KCanvas second(3, 1, 24, true, true);
    for (int x = 0; x < 3; ++x)
        second.Cover(x, 0, true);
    KCanvas limited(4, 1, 24, false, true);
    limited.Fill(kGrey);
    source.gc->BlendBlit(*limited.gc, second.gc.get(), QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1), 256);
    EXPECT_EQ(limited.At(2, 0), kBlue);
    // Column 3 is covered in the source mask but lies beyond the three columns of the second mask,
    // so it stays grey.
    EXPECT_EQ(limited.At(3, 0), kGrey);

    KCanvas wide(8, 1);
    wide.Fill(kBlack);
    // The mask is stretched along with the picture: columns 2 and 3 come from the uncovered green
    // pixel and stay black.
    source.gc->BlendBlit(*wide.gc, nullptr, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 8, 1), 256);
    EXPECT_EQ(wide.InkRow(0, kRed), "##......");
    EXPECT_EQ(wide.InkRow(0, kBlack), "..##....");
    EXPECT_EQ(wide.InkRow(0, kBlue), "....##..");
    EXPECT_EQ(wide.InkRow(0, kWhite), "......##");
}

TEST_F(GraphicsContextTest, BlendOf8BitPixelsGoesThroughThePaletteAndNeedsEqualDepths) {
    KCanvas source(2, 1, 8, false, true, &Greys());
    KCanvas target(2, 1, 8, false, true, &Greys());
    // Index 1 is white and index 0 is black in this palette.
    source.FillIndex(1);
    target.FillIndex(0);
    source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 2, 1), QRVRect(0, 0, 2, 1), 128);
    EXPECT_EQ(target.Index(0, 0), 0); // no application palette: nothing to blend through

    app.palette = &Greys();
    // White and black at 128 make (127, 127, 127), whose cell (120) is nearest grey 128.
    source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 2, 1), QRVRect(0, 0, 2, 1), 128);
    EXPECT_EQ(target.Index(0, 0), 2);
    EXPECT_EQ(target.Index(1, 0), 2);

    KCanvas deep(2, 1, 24, false, true);
    deep.Fill(kWhite);
    deep.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 2, 1), QRVRect(0, 0, 2, 1), 256);
    // A copy at 256 would have left white, index 1. The index left by the earlier blend shows that
    // a 24-bit source does not touch an 8-bit target.
    EXPECT_EQ(target.Index(0, 0), 2);
}

TEST_F(GraphicsContextTest, TintWeighsTheTargetBy255MinusTheLevel) {
    KCanvas canvas(4, 1);
    canvas.Fill(kGrey);
    canvas.gc->TintRect(QRVRect(1, 0, 3, 1), kRed, 128);
    // red: (255 * 128 >> 8) + (100 * 127 >> 8) = 127 + 49; green and blue: 49.
    EXPECT_EQ(canvas.At(1, 0), RGB(176, 49, 49));
    EXPECT_EQ(canvas.At(2, 0), RGB(176, 49, 49));
    EXPECT_EQ(canvas.At(0, 0), kGrey);
    EXPECT_EQ(canvas.At(3, 0), kGrey);
    canvas.gc->TintRect(QRVRect(0, 0, 1, 1), kRed, 300); // levels stop at 255
    // At 255 the target's weight is 0, so green and blue vanish. Red ends at (255 * 255) >> 8 =
    // 254, which means that even the strongest tint stays one short of full red.
    EXPECT_EQ(canvas.At(0, 0), RGB(254, 0, 0));

    app.palette = &Greys();
    KCanvas indexed(2, 1, 8, false, true, &Greys());
    indexed.FillIndex(1);
    indexed.gc->TintRect(QRVRect(0, 0, 1, 1), kBlack, 128); // (255 * 128) >> 8 = 127: grey 128
    EXPECT_EQ(indexed.Index(0, 0), 2);
    EXPECT_EQ(indexed.Index(1, 0), 1);
}

// Tints and blends write the locked bits of a bitmap backend directly; they keep to the context's clip as the
// copies that go back through GDI do.
TEST_F(GraphicsContextTest, TintsAndBlendsKeepToTheClip) {
    KCanvas canvas(6, 1, 24, false, true);
    canvas.Fill(kWhite);
    canvas.gc->SetOrigin(10, 0);
    // With the origin at 10 this clip leaves columns 0 and 1, while the tint below asks for all
    // six.
    canvas.gc->SetClipRect(QRVRect(10, 0, 12, 1));
    canvas.gc->TintRect(QRVRect(10, 0, 16, 1), kBlack, 255);
    EXPECT_EQ(canvas.InkRow(0, kWhite), "..####");

    KCanvas source(6, 1, 24, false, true);
    source.Fill(kRed);
    KCanvas target(6, 1, 24, true, true);
    target.Fill(kWhite);
    target.gc->SetClipRect(QRVRect(1, 0, 3, 1));
    source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 6, 1), QRVRect(0, 0, 6, 1), 256);
    EXPECT_EQ(target.InkRow(0, kRed), ".##...");
    // Stretching three source columns over six must obey the clip too. The result equals that of
    // the blend before, so any change in the row would be a spill outside the clip.
    source.gc->BlendBlit(*target.gc, nullptr, QRVRect(0, 0, 3, 1), QRVRect(0, 0, 6, 1), 256); // stretched
    EXPECT_EQ(target.InkRow(0, kRed), ".##...");
    EXPECT_EQ(target.MaskRow(0), ".##...");
}

TEST_F(GraphicsContextTest, RectangularShadowsAreDrawnOrTintedWithinTheClip) {
    KCanvas source(2, 2);
    KCanvas target(4, 4, 24, true);
    target.Fill(kWhite);
    // The 2 by 2 shape moved by (1, 1) lands on columns and rows 1 and 2, inside the limiting
    // rectangle given first. At level 300 the shadow is drawn in the plain colour instead of being
    // mixed.
    source.gc->DrawShadow(*target.gc, nullptr, QRVRect(0, 0, 3, 4), QRVRect(0, 0, 2, 2), 1, 1, kBlue, 300);
    EXPECT_EQ(target.InkRow(0, kBlue), "....");
    EXPECT_EQ(target.InkRow(1, kBlue), ".##.");
    EXPECT_EQ(target.InkRow(2, kBlue), ".##.");
    EXPECT_EQ(target.MaskRow(2), ".##.");
    // The limit applies only during the call; the target ends up with no clip, as before.
    EXPECT_EQ(target.gc->GetClipRect(), QRVRect());

    source.gc->DrawShadow(*target.gc, nullptr, QRVRect(0, 0, 4, 4), QRVRect(0, 0, 2, 2), 2, 2, kBlack, 128);
    // The second shadow covers columns and rows 2 and 3. Row 3 was still white, so black at 128
    // leaves (255 * 127) >> 8 = 126. Row 2 already holds blue from the first shadow and would give
    // mixed colours.
    EXPECT_EQ(target.InkRow(3, RGB(126, 126, 126)), "..##");
}

TEST_F(GraphicsContextTest, ShapedShadowsFollowTheSourceMask) {
    KCanvas source(3, 1, 24, true, true);
    // The source picture is never filled: the shape of the shadow comes from the mask, white at
    // columns 0 and 2.
    source.Cover(0, 0, true);
    source.Cover(2, 0, true);

    KCanvas solid(4, 2, 24, true);
    solid.Fill(kWhite);
    source.gc->DrawShadow(*solid.gc, nullptr, QRVRect(0, 0, 4, 2), QRVRect(0, 0, 3, 1), 1, 1, kBlack, 256);
    // Moved one column right, the covered columns 0 and 2 land on 1 and 3. The gap between them
    // stays white in the picture and unmarked in the mask.
    EXPECT_EQ(solid.InkRow(1, kBlack), ".#.#");
    EXPECT_EQ(solid.InkRow(0, kBlack), "....");
    EXPECT_EQ(solid.MaskRow(1), ".#.#");
    source.gc->DrawShadow(*solid.gc, nullptr, QRVRect(0, 0, 4, 2), QRVRect(0, 0, 3, 1), 0, 0, kRed, 256);
    EXPECT_EQ(solid.InkRow(0, kRed), "#.#.");

    // The tint writes the bits directly, yet stops at the clip.
    KCanvas tinted(4, 2, 24, false, true);
    tinted.Fill(kWhite);
    // The limiting rectangle is three columns wide, so the part of the shadow at column 3 is cut
    // off and only column 1 is tinted.
    source.gc->DrawShadow(*tinted.gc, nullptr, QRVRect(0, 0, 3, 2), QRVRect(0, 0, 3, 1), 1, 1, kBlack, 128);
    EXPECT_EQ(tinted.InkRow(1, RGB(126, 126, 126)), ".#..");
    EXPECT_EQ(tinted.InkRow(1, kWhite), "#.##");
}

TEST_F(GraphicsContextTest, ColourReductionDithersIntoThePalette) {
    // Grey 50 lies halfway between the two entries, so alternating them keeps the average of the
    // row: (0 + 100) / 2 = 50.
    const RGBQUAD entries[] = {{0, 0, 0, 0}, {100, 100, 100, 0}};
    QRVPalette palette(entries, 2);
    app.palette = &palette;
    KCanvas source(4, 1, 24, false, true);
    source.Fill(RGB(50, 50, 50));
    KCanvas target(4, 1, 8, true, true, &palette);
    // Index 7 is not in the two-entry palette, so a pixel that the blit skipped would fail the
    // checks below.
    target.FillIndex(7);
    source.gc->Blit(*target.gc, nullptr, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1));
    EXPECT_EQ(target.Index(0, 0), 0);
    EXPECT_EQ(target.Index(1, 0), 1);
    EXPECT_EQ(target.Index(2, 0), 0);
    EXPECT_EQ(target.Index(3, 0), 1);
    EXPECT_EQ(target.MaskRow(0), "####");

    // A source with a mask keeps the target's pixels where the mask is black.
    KCanvas masked(4, 1, 24, true, true);
    // This grey is exactly entry 1, so no dithering blurs the result: only the covered column 1
    // may change from 0 to 1.
    masked.Fill(RGB(100, 100, 100));
    masked.Cover(1, 0, true);
    target.FillIndex(0);
    masked.gc->Blit(*target.gc, nullptr, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1));
    EXPECT_EQ(target.Index(0, 0), 0);
    EXPECT_EQ(target.Index(1, 0), 1);
    EXPECT_EQ(target.Index(2, 0), 0);
}

TEST_F(GraphicsContextTest, LocksNestWithoutLosingEarlierChanges) {
    KCanvas canvas(4, 1, 24, true);
    canvas.Fill(kGrey);
    QRVGraphicsContext& gc = *canvas.gc;
    uint8_t *bits = nullptr, *mask = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    QRVRect empty(0, 0, 0, 1);
    // An empty rectangle yields null pointers, and the unlock that pairs with it must cope with
    // having nothing to write back.
    gc.LockBits(&bits, &mask, &header, empty);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(header, nullptr);
    gc.UnlockBits(true);

    QRVRect first(0, 0, 4, 1);
    gc.LockBits(&bits, &mask, &header, first);
    ASSERT_NE(bits, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(header->biWidth, 4);
    // Byte 3 is the blue of the second pixel; its 100 shows that the lock hands out the current
    // picture.
    EXPECT_EQ(bits[3], 100);
    bits[0] = bits[1] = 0;
    bits[2] = 255; // red at x = 0
    // The mask has one bit per pixel with the leftmost in the highest bit, so 0x80 is column 0.
    mask[0] = 0x80;

    uint8_t *inner = nullptr, *innerMask = nullptr;
    BITMAPINFOHEADER* innerHeader = nullptr;
    QRVRect second(2, 0, 4, 1);
    // This second lock opens while the first still holds changes that have not been written back.
    gc.LockBits(&inner, &innerMask, &innerHeader, second);
    ASSERT_NE(inner, nullptr);
    // Unlocks close the latest lock first: this one drops the inner lock without writing, and the
    // next writes the outer one. The red pixel and its mask bit must survive that.
    gc.UnlockBits(false);
    gc.UnlockBits(true);
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(1, 0), kGrey);
    EXPECT_EQ(canvas.MaskRow(0), "#...");
}

TEST_F(GraphicsContextTest, FailuresAreReportedWithTheirCodes) {
    KCanvas canvas(2, 2);
    canvas.gc->SelectPalette(HPALETTE());
    // ASSERT rather than EXPECT, because errors[0] must not be read from an empty list.
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors[0], QRVGraphicsContext::kErrorNoPalette);

    QRVOffscreenBitmap scratch(3, 2, canvas.image.dc);
    ASSERT_TRUE(scratch.IsValid());
    BITMAP info;
    GetObjectA(scratch.GetBitmap(), sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_NE(scratch.GetContext(), nullptr);
}

// Pixels written into the section's bits read back through its DC: the colour table and the row order are
// those asked for.
TEST_F(GraphicsContextTest, AnOffscreenDibTakesItsColoursAndRowOrderAsAsked) {
    app.palette = &Greys();
    // The third entry is red, since RGBQUAD puts blue first.
    static const RGBQUAD own[] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 255, 0}};
    QRVPalette reds(own, 3);
    const struct {
        int32_t depth;
        bool topDown;
        const QRVPalette* palette;
        // In the 8-bit cases this is palette index 2. At depth 1, 0x80 sets only the leftmost
        // pixel, and at depth 24 it is the blue byte of the first pixel.
        uint8_t firstByte;
        COLORREF expected;
    } cases[] = {
        {8, true, nullptr, 2, RGB(128, 128, 128)}, // the application's palette
        {8, false, &reds, 2, RGB(255, 0, 0)},      // the palette given
        {1, true, nullptr, 0x80, kWhite},
        {24, false, nullptr, 0xFF, RGB(0, 0, 255)}, // blue comes first
    };
    for (const auto& c : cases) {
        QRVOffscreenDIB dib(4, 3, c.depth, c.topDown, c.palette);
        ASSERT_TRUE(dib.IsValid()) << c.depth;
        EXPECT_EQ(QRVOffscreenDIB::SectionDepthOf(dib.GetDC()), c.depth);
        dib.GetBits()[0] = c.firstByte; // the first stored row
        // A bottom-up section stores its last row first, so with three rows the first stored byte
        // shows at y = 2.
        const int firstRow = c.topDown ? 0 : 2;
        EXPECT_EQ(GetPixel(dib.GetDC(), 0, firstRow), c.expected) << c.depth;
        // The first pixel of the opposite row must equal an untouched neighbour, which shows that
        // the byte landed in one row only.
        EXPECT_EQ(GetPixel(dib.GetDC(), 0, 2 - firstRow), GetPixel(dib.GetDC(), 1, firstRow)) << c.depth;
    }
    QRVOffscreenDIB dib(4, 3, 24, true);
    ASSERT_NE(dib.GetContext(), nullptr);
    // Drawing through the context must show up in the bits, as both refer to the same section.
    dib.GetContext()->PatBlt(0, 0, 4, 3, WHITENESS);
    EXPECT_EQ(dib.GetBits()[0], 0xFF);
    EXPECT_EQ(QRVOffscreenDIB::SectionDepthOf(QRVOffscreenBitmap(2, 2).GetDC()), 0)
        << "a bitmap compatible with the screen is no section";
    EXPECT_TRUE(app.errors.empty());

    // Seven bits per pixel is not a bitmap depth. The constructor must leave an invalid object and
    // report one error, which can be counted because the list was empty just before.
    QRVOffscreenDIB refused(4, 3, 7, true);
    EXPECT_FALSE(refused.IsValid());
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors[0], QRVGraphicsContext::kErrorBitmap);
}

namespace {

LOGFONTA TextFont(const char* face, LONG height) {
    LOGFONTA font{};
    // A negative height, as the tests pass, asks for the character height; a positive one would
    // mean the cell height.
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    // snprintf cuts a longer name to fit the field and still ends it with a zero.
    std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", face);
    return font;
}

// Every pixel of the picture that has the ink is covered in the mask, and no other.
void ExpectMaskIsTheInk(KCanvas& canvas, COLORREF ink) {
    int inked = 0;
    for (int y = 0; y < canvas.height; ++y) {
        EXPECT_EQ(canvas.MaskRow(y), canvas.InkRow(y, ink)) << "row " << y;
        const std::string row = canvas.InkRow(y, ink);
        inked += int(std::count(row.begin(), row.end(), '#'));
    }
    EXPECT_GT(inked, 0) << "the text left no ink";
}

} // namespace

// Text goes into both contexts at the origin: the picture in its colour, the mask in white over exactly
// the same pixels, with a created font, a selected stock font and justification alike.
TEST_F(GraphicsContextTest, TextReachesTheMaskOverExactlyItsInk) {
    // `select` puts the font into the context. A `breakExtra` above zero also turns on
    // justification by that many pixels.
    struct Case {
        const char* name;
        std::function<void(QRVGraphicsContext&)> select;
        int breakExtra;
    };
    const Case cases[] = {
        {"created font", [](QRVGraphicsContext& gc) { gc.CreateFont(TextFont("Liberation Sans", -14)); }, 0},
        {"stock font", [](QRVGraphicsContext& gc) { gc.SelectFont(HFONT(GetStockObject(ANSI_VAR_FONT))); },
         0},
        {"justified", [](QRVGraphicsContext& gc) { gc.CreateFont(TextFont("Liberation Serif", -13)); }, 9},
    };
    for (const Case& c : cases) {
        // The checks run in a loop, so this adds the case's name to a failure message.
        SCOPED_TRACE(c.name);
        KCanvas canvas(64, 20, 24, true);
        canvas.Fill(kWhite);
        QRVGraphicsContext& gc = *canvas.gc;
        gc.SetOrigin(100, 50);
        c.select(gc);
        gc.SetTextColor(kRed);
        gc.SetBkMode(TRANSPARENT);
        // "Wig jo" has a single space, so the extra width goes to one break; a count of 0 turns
        // justification off.
        gc.SetTextJustification(c.breakExtra, c.breakExtra ? 1 : 0);
        gc.TextOut(102, 52, "Wig jo", 6);
        ExpectMaskIsTheInk(canvas, kRed);
        // Nothing lands left of or above the text's place, two pixels into the canvas.
        EXPECT_EQ(canvas.InkRow(0, kRed), std::string(64, '.'));
        // The leftmost two columns are checked in every row, so a glyph reaching back past its
        // starting point would be noticed.
        for (int y = 0; y < canvas.height; ++y)
            EXPECT_EQ(canvas.InkRow(y, kRed).substr(0, 2), "..") << y;
        gc.DeleteFont();
    }
}

// The main context measures: each width is the extent of the characters up to and including it, the fit
// counts the characters within the limit, and justification's extra space widens the extent.
TEST_F(GraphicsContextTest, TextIsMeasuredInTheMainContext) {
    KCanvas canvas(8, 8, 24, true);
    QRVGraphicsContext& gc = *canvas.gc;
    gc.CreateFont(TextFont("Liberation Sans", -16));
    const char* text = "Hello there";
    int widths[11] = {};
    // Starts at a value that no measurement gives, so a call that left it unset would be caught.
    int fit = -1;
    // The limit of 10000 is far wider than the text, so all 11 characters must fit.
    const SIZE whole = gc.GetTextExtentEx(text, 11, 10000, &fit, widths);
    EXPECT_EQ(fit, 11);
    EXPECT_EQ(widths[10], whole.cx);
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(widths[n - 1], gc.GetTextExtent(text, n).cx) << n;
    // The limit equals the width of the first five characters, and five must fit, so a character
    // that ends exactly on the limit still counts. The widths are optional and may be null.
    gc.GetTextExtentEx(text, 11, widths[4], &fit, nullptr);
    EXPECT_EQ(fit, 5);
    gc.SetTextJustification(12, 1);
    // "Hello there" has one space, which takes all 12 extra pixels.
    EXPECT_EQ(gc.GetTextExtent(text, 11).cx, whole.cx + 12);
    // Justification stays in force until it is reset, and afterwards the extent must return to its
    // first value.
    gc.SetTextJustification(0, 0);
    EXPECT_EQ(gc.GetTextExtent(text, 11).cx, whole.cx);
}
