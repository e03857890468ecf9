// A page on screen printed from its copy in the printer view, and the picture of a view, on a printer of
// the screen's resolution: every printed pixel is the one the screen shows.
#include "ObjectTestSupport.h"

#include "objects/QRVImage.h"
#include "platform/WinPrint.h"
#include "platform/backends/headless/PngWriter.h"
#include "player/QRVPrinter.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/builder/TextObjectWriters.h"
#include "support/pictures/PictureWriters.h"

#include <fstream>
#include <set>

namespace objecttest {
namespace {

// Prints to a PNG file and compares the sheet with the live window, pixel by pixel. The fixture
// installs the printer for the length of a test, a builder fills page 1, and a routed print action
// makes the sheet. The page has to be shown before it is printed, and the window must stay
// unchanged until the comparison, which reads its pixels after the print. One test prints the
// page, the other the whole client area of the view.
constexpr int kSheetWidth = 1200, kSheetHeight = 1000;

qrvbuild::GraphicalObjectFields At(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    qrvbuild::GraphicalObjectFields fields;
    fields.left = left, fields.top = top, fields.right = right, fields.bottom = bottom;
    return fields;
}

class PrintedPageTest : public ObjectTest {
protected:
    PrintedPageTest() {
        m_folder = (m_directory / "printed").string();
        // A sheet left by an earlier run could otherwise pass for the one this test prints.
        std::filesystem::remove_all(m_folder);
        KPrinterSpec spec;
        spec.kind = KPrinterSpec::Kind::Png;
        spec.target = m_folder;
        spec.dpiX = spec.dpiY = 96;
        spec.width = spec.physicalWidth = kSheetWidth;
        spec.height = spec.physicalHeight = kSheetHeight;
        SetDefaultPrinterForTesting(spec);
    }
    // The default printer is set outside the fixture, so it is taken back for the tests that run
    // later.
    ~PrintedPageTest() override { SetDefaultPrinterForTesting(std::nullopt); }

    // A page of most kinds: a gradient, a rounded border, a button, styled text, a translucent picture,
    // and a frame holding an object with a shadow.
    void AddBusyPage() {
        BmpPicture bmp;
        bmp.width = 20;
        bmp.height = 10;
        // A row of 20 pixels at 3 bytes is 60 bytes, already a multiple of four, so the BMP rows
        // need no padding.
        bmp.pixels.assign(size_t{60} * 10, 0);
        // Sets one byte per pixel, the third in the left half and the second in the right: x = 12
        // in row 0 sets byte 37. The halves differ, so a mirrored picture would show.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                bmp.pixels[size_t(60 * y + 3 * x + (x < 10 ? 2 : 1))] = 0xFF;
        const std::vector<uint8_t> bytes = WriteBmp(bmp);
        // The stream is a temporary, closed at the end of the statement, so the file is written
        // out before the page that names it is shown.
        std::ofstream(m_directory / "halves.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

        qrvbuild::FolderBuilder& page = AddPage(1);
        qrvbuild::BackgroundFields gradient;
        gradient.graphical = At(0, 0, 200, 100);
        gradient.kind = 2, gradient.colour = RGB(250, 220, 0), gradient.secondColour = RGB(0, 40, 200);
        qrvbuild::AddBackground(page, 1, gradient);
        qrvbuild::BorderFields border;
        border.graphical = At(4, 4, 196, 96);
        border.kind = 1, border.width = 3, border.radius = 8, border.colour1 = RGB(20, 20, 20);
        qrvbuild::AddBorder(page, 2, border);
        qrvbuild::ButtonFields button;
        button.hotSpot.graphical = At(10, 10, 60, 40);
        qrvbuild::AddButton(page, 3, button);
        qrvbuild::TextObjectFields text;
        text.hotSpot.graphical = At(70, 10, 190, 55);
        text.hotSpot.graphical.verticalMode = 1;
        qrvbuild::RtfParagraph words;
        words.runs.push_back(qrvbuild::RtfRun("Printed words"));
        words.runs[0].bold = true;
        words.runs[0].colour = RGB(200, 0, 0);
        text.rtf = qrvbuild::RtfDocument({words});
        qrvbuild::AddTextObject(page, 4, text);
        qrvbuild::HotSpotFields image;
        image.graphical = At(10, 50, 60, 90);
        // Translucent, so the pixels depend on what lies beneath the picture as well as on the
        // picture.
        image.graphical.opacity = 128;
        image.graphical.placement.drawMode = 1;
        // The last number is the one given to the resource object added in the image's own folder
        // below; the two must agree.
        image.graphical.keyImage = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 1};
        qrvbuild::AddExternalResourceObject(qrvbuild::AddHotSpot(page, QRVImage::kKind, 5, image), 1,
                                            {"halves.bmp", 1, 2});
        qrvbuild::HotSpotFields frame;
        frame.graphical = At(120, 60, 190, 95);
        qrvbuild::GraphicalObjectFields child = At(5, 5, 30, 25);
        child.shadowX = child.shadowY = 3, child.shadowColour = RGB(0, 0, 0), child.shadowOpacity = 100;
        AddFill(qrvbuild::AddFrame(page, 6, frame), 7, child);
    }

    // The result says that the action was handled, not that a sheet came out: the test with a
    // missing view expects true as well.
    bool Print(uint32_t flags, const QRVObjectCode& view = QRVObjectCode::None()) {
        QRVPrinterAction action;
        action.SetTarget(QRVObjectCode(0, 0, 12));
        action.SetActionCode(QRVPrinter::kPrintAction);
        action.SetViewCode(view);
        action.m_printFlags = flags;
        action.m_printPageCode = QRVObjectCode(0, 4, 1);
        return m_app->RouteAction(action) != 0;
    }
    // Compares the printed sheet, centred, with the window's client area over the rectangle.
    void ExpectPrintedAsShown(const std::string& file, const QRVRect& shown, int32_t offsetX,
                              int32_t offsetY) {
        KSurface sheet;
        ASSERT_TRUE(ReadSurfacePng(m_folder + "/" + file, sheet));
        ASSERT_EQ(sheet.width, kSheetWidth);
        ASSERT_EQ(sheet.height, kSheetHeight);
        // Each half is rounded down by itself: a width of 201 starts at 600 - 100 = 500. The
        // rectangle must leave at least one pixel free at the left and top, since the corner check
        // reads there.
        const int32_t left = kSheetWidth / 2 - shown.GetWidth() / 2,
                      top = kSheetHeight / 2 - shown.GetHeight() / 2;
        const HWND window = m_app->View()->GetWindow();
        std::set<COLORREF> colours;
        int differing = 0;
        for (int32_t y = 0; y < shown.GetHeight(); ++y)
            for (int32_t x = 0; x < shown.GetWidth(); ++x) {
                const uint8_t* p = sheet.Row(top + y) + 3 * (left + x);
                const COLORREF printed = RGB(p[2], p[1], p[0]);
                // The offsets move page coordinates into the window's client area; they are zero
                // when the rectangle is already in client coordinates.
                const COLORREF screen =
                    m_harness.Pixel(window, shown.left + x + offsetX, shown.top + y + offsetY);
                colours.insert(screen);
                // Each differing pixel is counted but just the first five are reported, so a
                // shifted page does not flood the log.
                if (printed != screen && differing++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << " printed " << std::hex << printed << " shown "
                                  << screen;
            }
        EXPECT_EQ(differing, 0);
        // Two blank pictures would match as well, so the window must also show enough different
        // colours.
        EXPECT_GT(colours.size(), 20u) << "the page shows its objects";
        // White around the picture.
        const uint8_t* corner = sheet.Row(top - 1) + 3 * (left - 1);
        EXPECT_EQ(RGB(corner[0], corner[1], corner[2]), RGB(255, 255, 255));
    }
    std::string m_folder;
};

TEST_F(PrintedPageTest, APageOnScreenPrintsThePixelsTheScreenShows) {
    AddBusyPage();
    Show();
    ASSERT_TRUE(Print(0));
    const POINT offset = m_app->View()->GetOffset();
    ExpectPrintedAsShown("Quorvane page 1.png", QRVRect(0, 0, kPageWidth, kPageHeight), offset.x, offset.y);
    // The view must still hold the page's instance that belongs to it, not one made for the
    // printer.
    EXPECT_EQ(m_app->View()->GetPageInstance()->GetPage().FindInstanceIn(*m_app->View()),
              m_app->View()->GetPageInstance())
        << "the page stays on screen";
}

TEST_F(PrintedPageTest, AViewPrintsItsWholePictureAsShown) {
    AddBusyPage();
    Show();
    ASSERT_TRUE(Print(QRVPrinter::kViewPicture, m_app->View()->GetCode()));
    RECT client;
    GetClientRect(m_app->View()->GetWindow(), &client);
    ExpectPrintedAsShown("Quorvane page 1.png", QRVRect(0, 0, client.right, client.bottom), 0, 0);
    // A view that is not there prints nothing.
    ASSERT_TRUE(Print(QRVPrinter::kViewPicture, QRVObjectCode(0, 3, 9)));
    // The first print has already left page 1 in the folder, so a second sheet is looked for under
    // the next number.
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/Quorvane page 2.png"));
}

} // namespace
} // namespace objecttest
