/*
 * Draws text page by page through DrawPage and checks which lines land on which page. DrawPage
 * takes the index of the page's first line by reference, moves it on to the first line of the next
 * page and answers whether more is to come, so a caller repeats the call until it returns false.
 * The last case draws the same text on a screen canvas and on a printer context of twice the
 * resolution.
 */
#include "platform/WinPrint.h"
#include "render/RenderTestUtil.h"
#include "richtext/KXRichText.h"
#include "richtext/QRVPrintRichText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The first lines of the pages DrawPage makes of the text on a page of the given size.
std::vector<int32_t> PageStarts(const char* text, int width, int height, int* lineHeight = nullptr) {
    KCanvas canvas(width, height);
    QRVPrintRichText print(text);
    std::vector<int32_t> starts;
    int32_t line = 0;
    bool more = true;
    // The limit of 100 pages ends the loop even if DrawPage stopped moving on.
    while (more && starts.size() < 100) {
        starts.push_back(line);
        more = print.DrawPage(line, 0, 0, width, height, *canvas.gc);
    }
    // Read after the drawing, because the line height depends on the device drawn to.
    if (lineHeight)
        *lineHeight = print.GetLineHeight(0);
    return starts;
}

// Counts the rows with at least one pixel that isn't white, so the canvas must be filled with
// white before drawing.
int InkRows(KCanvas& canvas) {
    int rows = 0;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.At(x, y) != RGB(255, 255, 255)) {
                ++rows;
                break;
            }
    return rows;
}

TEST(PrintPage, PagesHoldTheLinesThatFitEntirely) {
    int h = 0;
    PageStarts("x", 400, 400, &h);
    ASSERT_GT(h, 0);
    // Five lines on pages of 2h start pages at 0, 2 and 4; with one pixel less a page holds a
    // single line. A line that fits no page must still be used up, or the paging would not end.
    struct Case {
        const char* name;
        const char* text;
        int pageHeight;
        std::vector<int32_t> starts;
    } cases[] = {
        {"all on one page", "one\ntwo\nthree", 10 * h, {0}},
        {"empty text", "", 10 * h, {0}},
        {"a line ending on the bottom edge stays on its page", "a\nb\nc\nd\ne", 2 * h, {0, 2, 4}},
        {"one pixel less moves it on", "a\nb\nc\nd\ne", 2 * h - 1, {0, 1, 2, 3, 4}},
        {"a line taller than the page is consumed", "a\nb", h / 2, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageStarts(c.text, 400, c.pageHeight), c.starts) << c.name;
}

TEST(PrintPage, APageNarrowerThanACharacterStillPutsOneOnEachLine) {
    const std::vector<int32_t> starts = PageStarts("abc", 2, 1000);
    EXPECT_EQ(starts, std::vector<int32_t>{0});
    KCanvas canvas(2, 1000);
    QRVPrintRichText print("abc");
    int32_t line = 0;
    print.DrawPage(line, 0, 0, 2, 1000, *canvas.gc);
    // At least three, since the line end may take a line of its own after the last character.
    EXPECT_GE(print.GetLineCount(), 3);
}

TEST(PrintPage, DrawsOnlyTheLinesOfThePage) {
    int h = 0;
    PageStarts("x", 400, 400, &h);
    // The third line would fit by half, so it has to wait for the next page.
    KCanvas canvas(400, 2 * h + h / 2);
    canvas.Fill(RGB(255, 255, 255));
    QRVPrintRichText print("first\nsecond\nthird");
    int32_t line = 0;
    EXPECT_TRUE(print.DrawPage(line, 0, 0, 400, canvas.height, *canvas.gc));
    EXPECT_EQ(line, 2);
    EXPECT_GT(InkRows(canvas), 0);
    // Nothing of the third line shows below the second.
    for (int y = 2 * h; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            ASSERT_EQ(canvas.At(x, y), RGB(255, 255, 255)) << x << "," << y;
}

TEST(PrintPage, FontsFollowTheResolutionOfTheDevice) {
    KCanvas screen(400, 400);
    QRVPrintRichText print("one line");
    int32_t line = 0;
    print.DrawPage(line, 0, 0, 400, 400, *screen.gc);
    const int atScreen = print.GetLineHeight(0);
    KPrinterSpec spec;
    spec.kind = KPrinterSpec::Kind::Png;
    spec.target = testing::TempDir();
    spec.dpiX = spec.dpiY = 192;
    spec.width = spec.height = 800;
    HDC dc = CreatePrinterDC(spec);
    {
        // The inner block ends the context's life before its device context is deleted.
        QRVGraphicsContext printer(dc);
        // The first drawing moved the index on, so it has to go back to the start.
        line = 0;
        print.DrawPage(line, 0, 0, 800, 800, printer);
    }
    DeleteDC(dc);
    // 192 dpi is twice the 96 of the screen; the 2 pixels allow for rounding of the font's
    // metrics.
    EXPECT_NEAR(print.GetLineHeight(0), 2 * atScreen, 2);
}

} // namespace
