/*
 * Checks how pages and text files reach the printer, from the placing of an image to the order of
 * whole jobs. Placement and dialog flags are tested as plain functions; the other tests route a
 * print action through the player to a headless printer that writes each page as a PNG. That
 * printer is a process-wide default, set when the fixture is built and cleared when it is
 * destroyed. A printing test first adds its pages, then calls Play, and then sends requests.
 * Results are read back from the folder of images, from the harness log and from the player's
 * printing flag.
 */
#include "PageTestSupport.h"

#include "events/QRVActionKinds.h"
#include "platform/WinPrint.h"
#include "platform/backends/headless/PngWriter.h"
#include "player/QRVPrinter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using pagetest::PageApp;
using pagetest::PageTest;

// The scaled image is centred on the page, as in the first case: x = (4800 - 4000) / 2 = 400 and y
// = (6600 - 3000) / 2 = 1800. When it overflows, the same number of pixels is taken from both
// sides rather than the same share, so 4000 x 3000 becomes 3600 x 2600. In the one-pixel case y =
// 500 fits halves taken separately, 1000 / 2 - 1 / 2 in whole numbers, where (1000 - 1) / 2 would
// give 499.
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
        // Each resolution is passed twice, once for each axis, so the cases cover equal
        // resolutions across and down.
        const QRVPrinter::Placement p = QRVPrinter::PlaceImage(c.w, c.h, c.screenDpi, c.screenDpi,
                                                               c.printerDpi, c.printerDpi, c.pageW, c.pageH);
        EXPECT_EQ(p.x, c.expected.x) << c.pageW << "x" << c.pageH;
        EXPECT_EQ(p.y, c.expected.y) << c.pageW << "x" << c.pageH;
        EXPECT_EQ(p.width, c.expected.width) << c.pageW << "x" << c.pageH;
        EXPECT_EQ(p.height, c.expected.height) << c.pageW << "x" << c.pageH;
    }
}

// 0x20000000 decides the result when set, even together with 0x80000000. Next comes 0x80000000,
// and 0x40000000 changes nothing, alone or with it. The results for 0 and for 0x20000000 differ in
// the single bit 0x400.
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
        // Pages left by an earlier run would otherwise be counted by Printed.
        std::filesystem::remove_all(m_folder);
        KPrinterSpec spec;
        spec.kind = KPrinterSpec::Kind::Png;
        spec.target = m_folder;
        spec.dpiX = spec.dpiY = 192;
        // The printable area equals the physical sheet, so positions in the image are not shifted
        // by an unprintable border.
        spec.width = spec.physicalWidth = 1400;
        spec.height = spec.physicalHeight = 1000;
        SetDefaultPrinterForTesting(spec);
    }
    // The default printer outlives the fixture unless it is cleared here, and a later test would
    // then print into this folder.
    ~PrinterTest() override { SetDefaultPrinterForTesting(std::nullopt); }

    // Sends one page request to the code the printer answers to. The result says that the request
    // was taken, not that something was printed: a request for a missing page also gives true.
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
        // The folder may not exist while nothing has been printed, and iterating over a missing
        // folder throws. No folder counts as no pages.
        if (std::filesystem::exists(m_folder))
            for (const auto& entry : std::filesystem::directory_iterator(m_folder))
                names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted. This is order by name, not by
        // time of printing: a page 10 would come before a page 2.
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
    // The image has the size of the whole sheet given in the fixture, not that of the page shown
    // on screen.
    EXPECT_EQ(page.width, 1400);
    EXPECT_EQ(page.height, 1000);
    EXPECT_TRUE(m_harness.LogLinesOf("dialog_open").empty());
    EXPECT_EQ(m_harness.LogLinesOf("print_page").size(), 1u);
    // The flag is back at 0 once the job is over.
    EXPECT_EQ(app.GetPrintingFlag(), 0);
}

TEST_F(PrinterTest, ARequestForAMissingPageIsDroppedAndTheNextStillPrints) {
    AddPage(1);
    Play();
    // The request is taken although page 7 does not exist. The request after it proves that the
    // dropped one does not leave the printer busy.
    EXPECT_TRUE(Print(0, 7));
    EXPECT_TRUE(Printed().empty());
    EXPECT_TRUE(Print(0, 1));
    EXPECT_EQ(Printed().size(), 1u);
}

TEST_F(PrinterTest, APrinterWithoutBitmapTransferShowsTheMessageAndPrintsNothing) {
    KPrinterSpec spec = DefaultPrinter();
    // Naming RC_STRETCHDIB alone leaves out RC_BITBLT, the capability for bitmap transfer. The
    // rest of the fixture's printer stays as it was.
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

class TextPrinterTest : public PrinterTest {
protected:
    // Like Print, but for a text file: the flag kTextFile makes the file name and the two options
    // count instead of a page code. The tests set one option at a time, and each leads to a
    // different folder.
    bool PrintText(const std::string& name, uint8_t first, uint8_t second) {
        QRVPrinterAction action;
        action.SetTarget(QRVObjectCode(0, 0, 12));
        action.SetActionCode(QRVPrinter::kPrintAction);
        action.m_printFlags = QRVPrinter::kTextFile;
        action.m_textFileName = QRVString(name.c_str());
        action.m_firstOption = first;
        action.m_secondOption = second;
        return m_app->RouteAction(action) != 0;
    }
    std::vector<std::string> Boxes() const { return m_harness.LogLinesOf("message_box"); }
};

TEST_F(TextPrinterTest, AMissingFileOrAFifoShowsTheMessageAndPrintsNothing) {
    AddPage(1);
    Play();
    const std::string fifo = ::testing::TempDir() + "/pipe.txt";
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // The printer has to refuse it like a missing file instead of hanging.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(PrintText("nothere.txt", 0, 1));
    EXPECT_TRUE(PrintText("pipe.txt", 0, 1));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("\"Cannot open file - nothere.txt\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("\"File Error\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("\"Cannot open file - pipe.txt\""), std::string::npos) << boxes[1];
    EXPECT_TRUE(Printed().empty());
    EXPECT_EQ(m_app->GetPrintingFlag(), 0);
}

TEST_F(TextPrinterTest, ATextFilePrintsPageByPageInsideTheMargins) {
    AddPage(1);
    Play();
    std::string text;
    // At 32 pixels a line, 60 lines need at least 1920 pixels, while a sheet of 1000 leaves 680
    // between its margins. The text therefore has to run over more than one page.
    for (int i = 0; i < 60; ++i)
        text += "Line " + std::to_string(i) + " of the score file\n";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the print request reads it.
    std::ofstream(::testing::TempDir() + "/score.txt") << text;
    // The second option looks in the temporary folder.
    EXPECT_TRUE(PrintText("score.txt", 0, 1));
    ASSERT_TRUE(Boxes().empty()) << Boxes().front();
    const std::vector<std::string> pages = Printed();
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages[0], "Quorvane - text file 1.png");
    // The system font at 192 dpi is 32 pixels high with an average width of 14: margins of 140 across
    // and 160 down.
    KSurface page;
    ASSERT_TRUE(ReadSurfacePng(m_folder + "/" + pages[0], page));
    // Finds the smallest box around all pixels that are not white. The box starts inside out, so a
    // blank page keeps left at 1400 and fails the check against 150.
    int left = page.width, top = page.height, right = -1, bottom = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint8_t* p = page.Row(y) + 3 * x;
            if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
        }
    // The margins are ten average widths, 10 * 14 = 140, and five line heights, 5 * 32 = 160. The
    // upper limits leave room for the blank part of a glyph: the first line ends at 192, so its
    // ink must begin above 200.
    EXPECT_GE(left, 140);
    EXPECT_LE(left, 150);
    EXPECT_GE(top, 160);
    EXPECT_LT(top, 200);
    EXPECT_LT(right, 1400 - 140);
    EXPECT_LT(bottom, 1000 - 160);
}

TEST_F(TextPrinterTest, TheFirstOptionCutsTheFolderAndLooksBesideThePublication) {
    AddPage(1);
    Play();
    std::ofstream((m_directory / "notes.txt").string()) << "a few words\n";
    // The folder in this path is not where the file was written, so the file can be found only if
    // the name is cut down to notes.txt.
    EXPECT_TRUE(PrintText("c:\\elsewhere\\notes.txt", 1, 0));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Printed(), std::vector<std::string>{"Quorvane - text file 1.png"});
}

TEST_F(TextPrinterTest, RequestsDeliveredDuringAJobPrintAfterItInOrder) {
    // A small sheet of a few lines: the long file takes some 60 pages, longer than the timer window's
    // period.
    KPrinterSpec spec = DefaultPrinter();
    spec.dpiX = spec.dpiY = 96;
    spec.width = spec.physicalWidth = 200;
    spec.height = spec.physicalHeight = 400;
    SetDefaultPrinterForTesting(spec);
    AddPage(1);
    PageApp& app = Play();
    app.CreateTimerWindow(HINSTANCE());
    {
        // The inner block closes the long file before the job reads it. Without it, the last lines
        // could still be in the stream's buffer.
        std::ofstream text(::testing::TempDir() + "/long.txt");
        for (int i = 0; i < 900; ++i)
            text << "Line " << i << "\n";
        std::ofstream(::testing::TempDir() + "/short.txt") << "A few words\n";
    }
    // A page and the short file wait in the event queue; the timer window's tick inside the job's
    // message pumps delivers them.
    auto request = [](uint32_t flags, const char* file) {
        auto* action = new QRVPrinterAction();
        action->SetTarget(QRVObjectCode(0, 0, 12));
        action->SetActionCode(QRVPrinter::kPrintAction);
        action->m_printFlags = flags;
        action->m_printPageCode = QRVObjectCode(0, 4, 1);
        action->m_textFileName = QRVString(file);
        action->m_secondOption = 1;
        return action;
    };
    // Both requests have no delay, so they are already due when the long job starts and the first
    // tick during it can deliver them.
    app.PostDelayedAction(0, request(0, ""), nullptr);
    app.PostDelayedAction(0, request(QRVPrinter::kTextFile, "short.txt"), nullptr);
    // This request is routed directly and not through the queue, so it starts first. It returns
    // after the waiting requests have been printed too.
    ASSERT_TRUE(PrintText("long.txt", 0, 1));
    ASSERT_TRUE(Boxes().empty());
    const std::vector<std::string> printed = Printed();
    EXPECT_NE(std::find(printed.begin(), printed.end(), "Quorvane page 1.png"), printed.end())
        << "all three printed before the first request returned";
    // Rebuilds the course of the jobs from the log. Jobs are told apart by the words "text file"
    // in the start line, and an aborted job gets its own word so that it cannot pass for a
    // finished one.
    std::vector<std::string> jobs;
    for (const std::string& line : m_harness.LogLines()) {
        if (line.find("\"ev\":\"print_start\"") != std::string::npos)
            jobs.push_back(line.find("text file") != std::string::npos ? "start text" : "start page");
        if (line.find("\"ev\":\"print_end\"") != std::string::npos)
            jobs.push_back(line.find("\"aborted\":false") != std::string::npos ? "end" : "aborted");
    }
    // Each start is followed by its own end. A request that printed as soon as it was delivered
    // would put "start page" before the first "end".
    EXPECT_EQ(jobs,
              (std::vector<std::string>{"start text", "end", "start page", "end", "start text", "end"}));
}

} // namespace
