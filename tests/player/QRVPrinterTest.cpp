#include "PageTestSupport.h"

#include "events/QRVActionKinds.h"
#include "platform/WinPrint.h"
#include "platform/backends/headless/PngWriter.h"
#include "player/QRVPrinter.h"

#include <gtest/gtest.h>

namespace {

using pagetest::PageApp;
using pagetest::PageTest;

TEST(PrinterPlacement, ScalesByTheResolutionsAndCentres) {
    struct Case {
        int32_t w, h, screenDpi, printerDpi, pageW, pageH;
        QRVPrinter::Placement expected;
    } cases[] = {
        // 600 over 96 dpi is 6.25: 640 x 480 becomes 4000 x 3000, centred on a page that holds it.
        {640, 480, 96, 600, 4800, 6600, {400, 1800, 4000, 3000}},
        // A narrower area: both sides lose the 400-pixel overflow.
        {640, 480, 96, 600, 3600, 6600, {0, 2000, 3600, 2600}},
        // A shorter area: the vertical overflow is taken off both.
        {640, 480, 96, 600, 4800, 2800, {500, 0, 3800, 2800}},
        // Both overflowing: the larger overflow (600 across) goes from both.
        {640, 480, 96, 600, 3400, 2900, {0, 250, 3400, 2400}},
        // A one-pixel-high capture that overflows still keeps a pixel.
        {640, 1, 96, 600, 1000, 1000, {0, 500, 1000, 1}},
        // The same resolution prints pixel for pixel.
        {100, 50, 96, 96, 300, 200, {100, 75, 100, 50}},
    };
    for (const Case& c : cases) {
        const QRVPrinter::Placement p = QRVPrinter::PlaceImage(c.w, c.h, c.screenDpi, c.screenDpi,
                                                               c.printerDpi, c.printerDpi, c.pageW, c.pageH);
        EXPECT_EQ(p.x, c.expected.x) << c.pageW << "x" << c.pageH;
        EXPECT_EQ(p.y, c.expected.y) << c.pageW << "x" << c.pageH;
        EXPECT_EQ(p.width, c.expected.width) << c.pageW << "x" << c.pageH;
        EXPECT_EQ(p.height, c.expected.height) << c.pageW << "x" << c.pageH;
    }
}

TEST(PrinterDialogFlags, FollowThePrintFlagsInOrder) {
    EXPECT_EQ(QRVPrinter::DialogFlags(0), 0x100509u);
    EXPECT_EQ(QRVPrinter::DialogFlags(0x80000000u), 0x10010Cu);
    EXPECT_EQ(QRVPrinter::DialogFlags(0x40000000u), 0x100509u);
    EXPECT_EQ(QRVPrinter::DialogFlags(0xC0000000u), 0x10010Cu);
    EXPECT_EQ(QRVPrinter::DialogFlags(0x20000000u), 0x100109u);
    EXPECT_EQ(QRVPrinter::DialogFlags(0xE0000000u), 0x100109u);
}

class PrinterTest : public PageTest {
protected:
    PrinterTest() {
        m_folder = (m_directory / "printed").string();
        std::filesystem::remove_all(m_folder);
        KPrinterSpec spec;
        spec.kind = KPrinterSpec::Kind::Png;
        spec.target = m_folder;
        spec.dpiX = spec.dpiY = 192;
        spec.width = spec.physicalWidth = 1400;
        spec.height = spec.physicalHeight = 1000;
        SetDefaultPrinterForTesting(spec);
    }
    ~PrinterTest() override { SetDefaultPrinterForTesting(std::nullopt); }

    bool Print(uint32_t flags, int32_t page) {
        QRVPrinterAction action;
        action.SetTarget(QRVObjectCode(0, 0, 12));
        action.SetActionCode(QRVPrinter::kPrintAction);
        action.m_printFlags = flags;
        action.m_printPageCode = QRVObjectCode(0, 4, page);
        return m_app->RouteAction(action) != 0;
    }
    std::vector<std::string> Printed() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(m_folder))
            for (const auto& entry : std::filesystem::directory_iterator(m_folder))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string m_folder;
};

TEST_F(PrinterTest, FlagsZeroPrintOnePageOnTheDefaultPrinterWithNoDialog) {
    AddPage(1);
    PageApp& app = Play();
    ASSERT_TRUE(Print(0, 1));
    ASSERT_EQ(Printed(), std::vector<std::string>{"Quorvane page 1.png"});
    KSurface page;
    ASSERT_TRUE(ReadSurfacePng(m_folder + "/Quorvane page 1.png", page));
    EXPECT_EQ(page.width, 1400);
    EXPECT_EQ(page.height, 1000);
    EXPECT_TRUE(m_harness.LogLinesOf("dialog_open").empty());
    EXPECT_EQ(m_harness.LogLinesOf("print_page").size(), 1u);
    EXPECT_EQ(app.GetPrintingFlag(), 0);
}

TEST_F(PrinterTest, ARequestForAMissingPageIsDroppedAndTheNextStillPrints) {
    AddPage(1);
    Play();
    EXPECT_TRUE(Print(0, 7));
    EXPECT_TRUE(Printed().empty());
    EXPECT_TRUE(Print(0, 1));
    EXPECT_EQ(Printed().size(), 1u);
}

TEST_F(PrinterTest, APrinterWithoutBitmapTransferShowsTheMessageAndPrintsNothing) {
    KPrinterSpec spec = DefaultPrinter();
    spec.rasterCaps = RC_STRETCHDIB;
    SetDefaultPrinterForTesting(spec);
    AddPage(1);
    Play();
    EXPECT_TRUE(Print(0, 1));
    const std::vector<std::string> boxes = m_harness.LogLinesOf("message_box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"Device Error\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("\"Printer cannot display bitmaps.\""), std::string::npos) << boxes[0];
    EXPECT_TRUE(Printed().empty());
}

} // namespace
