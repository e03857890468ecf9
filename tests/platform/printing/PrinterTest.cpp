/*
 * Prints small documents through a printer device context and checks what reaches the disk: PDF
 * files, one PNG per page, or nothing when a document is aborted, left open or refused.
 * SmallPrinter describes the device, CreatePrinterDC turns that into a DC, and PrintPages runs the
 * StartDoc, StartPage, EndPage, EndDoc order on it. The tests then list the target folder and read
 * files back as bytes or pixels. Parsing of printer descriptions and the capabilities and default
 * font of the DC are checked without printing.
 */
#include "platform/WinPrint.h"
#include "platform/backends/headless/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// The result of mkdir is ignored, so a folder that already exists is used with whatever it holds.
// Tests that compare a complete file list need it to be empty at the start.
std::string FreshFolder(const std::string& name) {
    const std::string folder = testing::TempDir() + "/" + name;
    mkdir(folder.c_str(), 0777);
    return folder;
}

// Sorted because readdir promises no order. A folder that cannot be opened gives an empty list,
// just like one without files.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name); // temporary files too: nothing may be left behind
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Moves on by one character after a match, so overlapping matches count too, as does a match
// inside a longer word.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// At 100 dpi the page is 2 by 1 inches. Physical and printable sizes are equal, so there are no
// margins unless a test changes the fields.
KPrinterSpec SmallPrinter(KPrinterSpec::Kind kind, const std::string& folder) {
    KPrinterSpec spec;
    spec.kind = kind;
    spec.target = folder;
    spec.dpiX = spec.dpiY = 100;
    spec.width = spec.physicalWidth = 200;
    spec.height = spec.physicalHeight = 100;
    return spec;
}

// Returns 0 if the document cannot be started, otherwise the result of EndDoc; callers take
// anything above 0 as success.
int PrintPages(HDC dc, const char* name, int pages) {
    DOCINFOA info;
    info.lpszDocName = name;
    if (StartDocA(dc, &info) <= 0)
        return 0;
    for (int i = 0; i < pages; ++i) {
        StartPage(dc);
        // A red square on the first page, a grey one beside its place on the others.
        RECT r = i == 0 ? RECT{10, 20, 30, 40} : RECT{50, 20, 70, 40};
        HBRUSH brush = CreateSolidBrush(i == 0 ? RGB(255, 0, 0) : RGB(128, 128, 128));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPage(dc);
    }
    return EndDoc(dc);
}

TEST(PrinterSpec, ReadsTheFourFormsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        KPrinterSpec::Kind kind;
        const char* target;
    } cases[] = {
        {"pdf:/tmp/out", true, KPrinterSpec::Kind::Pdf, "/tmp/out"},
        {"png:pages", true, KPrinterSpec::Kind::Png, "pages"},
        {"cups", true, KPrinterSpec::Kind::Cups, ""},
        {"cups:Office", true, KPrinterSpec::Kind::Cups, "Office"},
        {"pdf", false, {}, ""},
        {"pdf:", false, {}, ""},
        {"cups:", false, {}, ""},
        {"lpr:x", false, {}, ""},
        {"", false, {}, ""},
    };
    for (const Case& c : cases) {
        // Kind and target are compared only for accepted texts. Name() must then give back the
        // very text that was parsed, so "cups" must not come back as "cups:", a form that is
        // itself refused.
        KPrinterSpec spec;
        EXPECT_EQ(ParsePrinterSpec(c.text, spec), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(spec.kind, c.kind) << c.text;
            EXPECT_EQ(spec.target, c.target) << c.text;
            EXPECT_EQ(spec.Name(), c.text);
        }
    }
}

TEST(PrinterDC, AnswersItsOwnCapabilities) {
    KPrinterSpec spec = SmallPrinter(KPrinterSpec::Kind::Pdf, FreshFolder("caps"));
    // The two resolutions differ, as do physical and printable width (220 and 200), so an answer
    // taken from the wrong field would show.
    spec.dpiX = 150;
    spec.dpiY = 75;
    spec.physicalWidth = 220;
    spec.offsetX = 10;
    spec.rasterCaps = RC_STRETCHDIB;
    HDC dc = CreatePrinterDC(spec);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 75);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 200);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 100);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 220);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 10);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT, 0);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(PrinterDC, DefaultFontIsTheSystemFontAtThePrinterResolution) {
    KPrinterSpec spec = SmallPrinter(KPrinterSpec::Kind::Pdf, FreshFolder("font"));
    // A memory DC made from no DC matches the screen, and its font height is the 96 dpi reference.
    // A height of 16 there would call for 16 * 300 / 96 = 50 at 300 dpi; the tolerance of 2 leaves
    // room for rounding.
    HDC screen = CreateCompatibleDC(HDC());
    TEXTMETRICA onScreen{};
    GetTextMetricsA(screen, &onScreen);
    DeleteDC(screen);
    for (int dpi : {96, 300}) {
        spec.dpiX = spec.dpiY = dpi;
        HDC dc = CreatePrinterDC(spec);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        EXPECT_NEAR(tm.tmHeight, onScreen.tmHeight * dpi / 96.0, 2.0) << dpi;
        DeleteDC(dc);
    }
}

TEST(PdfPrinter, WritesOneFilePerDocumentUnderAFreeName) {
    const std::string folder = FreshFolder("pdf");
    HDC dc = CreatePrinterDC(SmallPrinter(KPrinterSpec::Kind::Pdf, folder));
    ASSERT_GT(PrintPages(dc, "Quorvane page", 2), 0);
    // The same name again on the same DC: the second document must take the next number and leave
    // the first file alone.
    ASSERT_GT(PrintPages(dc, "Quorvane page", 1), 0);
    DeleteDC(dc);
    ASSERT_EQ(FilesIn(folder), (std::vector<std::string>{"Quorvane page 1.pdf", "Quorvane page 2.pdf"}));
    EXPECT_EQ(LastPrintedFile(), folder + "/Quorvane page 2.pdf");
    const std::string first = ReadAll(folder + "/Quorvane page 1.pdf");
    EXPECT_EQ(first.rfind("%PDF-", 0), 0u);
    // "/Type /Page" is also found inside "/Type /Pages", so the page tree nodes are subtracted.
    // With one such node and two pages that is 3 - 1 = 2.
    EXPECT_EQ(Count(first, "/Type /Page") - Count(first, "/Type /Pages"), 2u);
    // 200 x 100 pixels at 100 dpi: 2 x 1 inches, 144 x 72 points.
    EXPECT_NE(first.find("/MediaBox [ 0 0 144 72 ]"), std::string::npos);
}

TEST(PngPrinter, WritesEachPageRasterWhiteAtEveryStart) {
    const std::string folder = FreshFolder("png");
    HDC dc = CreatePrinterDC(SmallPrinter(KPrinterSpec::Kind::Png, folder));
    ASSERT_GT(PrintPages(dc, "Pages", 2), 0);
    DeleteDC(dc);
    ASSERT_EQ(FilesIn(folder), (std::vector<std::string>{"Pages 1.png", "Pages 2.png"}));
    KSurface first, second;
    ASSERT_TRUE(ReadSurfacePng(folder + "/Pages 1.png", first));
    ASSERT_TRUE(ReadSurfacePng(folder + "/Pages 2.png", second));
    ASSERT_EQ(first.width, 200);
    ASSERT_EQ(first.height, 100);
    // A row stores three bytes per pixel in the order blue, green, red; they are put together as
    // 0xRRGGBB.
    auto pixel = [](const KSurface& s, int x, int y) {
        const uint8_t* p = s.Row(y) + 3 * x;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    };
    EXPECT_EQ(pixel(first, 10, 20), 0xFF0000);
    // FillRect leaves out the right and bottom edges: the square from 10,20 to 30,40 ends at pixel
    // 29,39, and 30,40 stays white.
    EXPECT_EQ(pixel(first, 29, 39), 0xFF0000);
    EXPECT_EQ(pixel(first, 30, 40), 0xFFFFFF);
    // The red square of page one must be gone here, which shows that the raster was made white
    // again between pages.
    EXPECT_EQ(pixel(second, 10, 20), 0xFFFFFF);
    // A page of greys only (written as greyscale) keeps its pixels too.
    EXPECT_EQ(pixel(second, 50, 20), 0x808080);
    EXPECT_EQ(pixel(second, 70, 40), 0xFFFFFF);
}

TEST(Printer, AbortedOrUnfinishedDocumentsLeaveNothing) {
    for (auto kind : {KPrinterSpec::Kind::Pdf, KPrinterSpec::Kind::Png}) {
        const std::string folder = FreshFolder(kind == KPrinterSpec::Kind::Pdf ? "abort-pdf" : "abort-png");
        HDC dc = CreatePrinterDC(SmallPrinter(kind, folder));
        DOCINFOA info;
        info.lpszDocName = "Gone";
        ASSERT_GT(StartDocA(dc, &info), 0);
        StartPage(dc);
        EndPage(dc);
        EXPECT_GT(AbortDoc(dc), 0);
        // The abort already closed the document, so there is nothing left to end. The DC itself
        // stays usable, as the next StartDocA shows.
        EXPECT_LE(EndDoc(dc), 0);
        ASSERT_GT(StartDocA(dc, &info), 0);
        StartPage(dc);
        EndPage(dc);
        DeleteDC(dc); // the open document goes with its DC
        EXPECT_TRUE(FilesIn(folder).empty());
    }
}

TEST(Printer, AFolderThatCannotBeMadeFailsTheDocument) {
    const std::string file = testing::TempDir() + "/plain-file";
    // The temporary stream closes at the end of this statement, so a plain file is in place before
    // a folder is asked for beneath it.
    std::ofstream(file) << "x";
    HDC dc = CreatePrinterDC(SmallPrinter(KPrinterSpec::Kind::Pdf, file + "/sub"));
    DOCINFOA info;
    info.lpszDocName = "Nowhere";
    EXPECT_LE(StartDocA(dc, &info), 0);
    // Without a started document a page is refused too.
    EXPECT_LE(StartPage(dc), 0);
    DeleteDC(dc);
}

TEST(Printer, DocumentNamesStayInTheFolder) {
    const std::string folder = FreshFolder("names");
    HDC dc = CreatePrinterDC(SmallPrinter(KPrinterSpec::Kind::Pdf, folder));
    ASSERT_GT(PrintPages(dc, "../escape", 1), 0);
    DeleteDC(dc);
    // The leading dot and the slash each become an underscore while the second dot stays:
    // "../escape" turns into "_._escape", which can no longer name a parent folder.
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"_._escape 1.pdf"});
}

} // namespace
