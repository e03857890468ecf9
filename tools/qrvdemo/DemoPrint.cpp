/*
 * Adds a push button lettered "Print" to a page and writes the lettering as a bitmap file. The two
 * public functions share the name kPictureFile: one stores a reference to it in the button's
 * folder, the other puts the pixels on disk, so both have to run for the same publication. The
 * print request travels with the button, as the action of its mouse event.
 */
#include "qrvdemo/DemoPrint.h"

#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/EventRecords.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/pictures/PictureWriters.h"

#include <cstdint>
#include <filesystem>

namespace qrvdemo {

namespace {

constexpr int32_t kResource = 1;
constexpr uint16_t kLeftUp = 2;
// Shows the dialog with the choice between the selection (this page) and every page.
constexpr uint32_t kDialogAllPages = 0x20000000u;
constexpr const char* kPictureFile = "print-button.bmp";

// "Print" in letters of 5 x 7 dots, one string a row.
constexpr const char* kLetters[5][7] = {
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},
    {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."},
    {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."},
    {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"},
    {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."},
};
// A cell is five dots of letter and one blank dot, 12 pixels; five cells make a picture 60 pixels
// wide and 14 high.
constexpr int kDot = 2, kCell = 6 * kDot, kPictureWidth = 5 * kCell, kPictureHeight = 7 * kDot;

// Black letters on the button face's grey.
std::vector<uint8_t> PrintPicture() {
    return WriteBmp(Bmp24(kPictureWidth, kPictureHeight, [](int x, int y) {
        // Pixel (27, 5) falls in letter 2 at column 1 and row 2, which holds a '#', so it is
        // black.
        const int letter = x / kCell, column = x % kCell / kDot, row = y / kDot;
        const bool ink = column < 5 && kLetters[letter][row][column] == '#';
        return ink ? 0x000000u : 0xC0C0C0u;
    }));
}

} // namespace

void AddDemoPrintButton(qrvbuild::FolderBuilder& page, int32_t number, int32_t pageNumber, uint32_t version) {
    qrvbuild::ButtonFields button;
    qrvbuild::GraphicalObjectFields& area = button.hotSpot.graphical;
    area.left = kPrintButtonLeft, area.top = kPrintButtonTop;
    area.right = kPrintButtonRight, area.bottom = kPrintButtonBottom;
    area.horizontalMode = area.verticalMode = 0;
    // The lettering in the middle of the constructed face.
    area.placement.drawMode = 3;
    button.flags = 0x13;
    // The number here must be that of the external resource object added to the button's own
    // folder below.
    button.up = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, kResource};
    area.events = {{{PrintRequest({0, 4, pageNumber}, kDialogAllPages, "", 0, version)},
                    qrvbuild::eventkind::kMouse,
                    qrvbuild::MouseTriggerRecord(kLeftUp)}};
    qrvbuild::FolderBuilder& folder = qrvbuild::AddButton(page, number, button);
    qrvbuild::AddExternalResourceObject(folder, kResource, {kPictureFile, 1, 2});
}

bool WriteDemoPrintFiles(const std::string& directory) {
    return WriteFileBytes((std::filesystem::path(directory) / kPictureFile).string(), PrintPicture());
}

} // namespace qrvdemo
