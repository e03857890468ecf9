/*
 * Shows decorations, picture buttons, a stored image and stretching objects on three pages, and
 * writes the three bitmaps the picture buttons need. DemoObjectsChapter answers a descriptor whose
 * callback chooses the page's function by index, and each of these numbers its objects upwards
 * from kFirstObject. Pictures reach an object by two routes: a button's face is a child resource
 * naming a file beside the publication, while the stored image is a child resource pointing to a
 * top-level folder that holds the data. WriteDemoObjectFiles has to write the same file names that
 * the buttons refer to.
 */
#include "qrvdemo/DemoObjects.h"

#include "support/builder/DecorationWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/pictures/PictureWriters.h"

#include <cstdint>
#include <vector>

namespace qrvdemo {
namespace {

// Above the page turners' numbers.
constexpr int32_t kFirstObject = 30;
// The top-level folder holding the stored image.
constexpr uint32_t kImageFolder = 60;
constexpr uint8_t kInternalPictureKind = 12;
// Used for the bitmaps and for the buttons' rectangles alike, so a face fits its button without
// scaling.
constexpr int32_t kButtonPictureWidth = 80, kButtonPictureHeight = 40;

// A picture button's face of 80 x 40: a rounded plate of the colour on a magenta key, with a darker rim.
std::vector<uint8_t> ButtonPicture(uint32_t rgb) {
    BmpPicture b;
    b.width = kButtonPictureWidth;
    b.height = kButtonPictureHeight;
    b.bits = 24;
    // BMP rows take a multiple of 4 bytes, and 80 * 3 = 240 already is one. A width that is not a
    // multiple of 4 would need padding here.
    const size_t stride = size_t(kButtonPictureWidth) * 3;
    b.pixels.assign(stride * kButtonPictureHeight, 0);
    for (int y = 0; y < kButtonPictureHeight; ++y)
        for (int x = 0; x < kButtonPictureWidth; ++x) {
            // The distance from the straight middle part: 0 for x from 20 to 59, 1 at x = 19 and x
            // = 60, 20 at both ends. With dy it measures how far a pixel is from the centre of the
            // nearest rounded end.
            const int dx = x < 20 ? 20 - x : x >= 60 ? x - 59 : 0;
            const int dy = y < 20 ? 20 - y : y - 19;
            const int d2 = dx * dx + dy * dy;
            uint32_t c = 0xFF00FF;
            // Within 20 lies the plate, and from 17 on its rim: in column 40, row 0 has dy = 20
            // and keeps the key colour, rows 1 to 3 are rim and row 4 is face. The rim halves each
            // channel, 0x204890 becoming 0x102448; the mask drops the bit an odd channel would
            // shift into the one below it.
            if (dx == 0 ? dy < 20 : d2 < 400)
                c = (dx == 0 ? dy >= 17 : d2 >= 17 * 17) ? (rgb >> 1) & 0x7F7F7F : rgb;
            // Rows are stored bottom first, so y = 0 goes into the last one, and each pixel is
            // stored blue, green, red.
            uint8_t* p = b.pixels.data() + stride * size_t(kButtonPictureHeight - 1 - y) + size_t(x) * 3;
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    return WriteBmp(b);
}

// A 24-bit stored picture of 120 x 80: colour bars over a grey ramp.
std::vector<uint8_t> StoredPicture() {
    InternalPicture p;
    p.width = 120;
    p.height = 80;
    p.bits = 24;
    p.frames.resize(1);
    // One rectangle covers the whole picture. It is copied into the frame at the end, so its data
    // has to be complete by then.
    InternalRect rect;
    rect.right = 120;
    rect.bottom = 80;
    const uint32_t bars[] = {0xE03030, 0xE0C030, 0x30C030, 0x30A0E0, 0x5030C0, 0xC030A0};
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            // Six bars of 20 fill the width of 120. The ramp's value must stay within a byte for
            // the multiplication to repeat it in the three channels: x = 119 gives 238 and
            // 0xEEEEEE.
            const uint32_t c = y < 50 ? bars[x / 20] : uint32_t(x * 2) * 0x010101;
            rect.data.insert(rect.data.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    p.frames[0].rects = {rect};
    return WriteInternalPicture(p);
}

qrvbuild::GraphicalObjectFields Area(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                     bool stretches) {
    qrvbuild::GraphicalObjectFields fields;
    fields.left = left, fields.top = top, fields.right = right, fields.bottom = bottom;
    // Both directions share one switch, so an object made through here stretches in width and
    // height or in neither.
    fields.horizontalMode = fields.verticalMode = stretches ? 1 : 0;
    return fields;
}

void AddGradient(qrvbuild::FolderBuilder& page, int32_t number, const qrvbuild::GraphicalObjectFields& area,
                 uint8_t direction, uint32_t from, uint32_t to) {
    qrvbuild::BackgroundFields background;
    background.graphical = area;
    background.kind = 2;
    background.colour = from;
    background.secondColour = to;
    background.direction = direction;
    qrvbuild::AddBackground(page, number, background);
}

void AddDecorationPage(qrvbuild::FolderBuilder& page) {
    int32_t number = kFirstObject;
    // The four gradient directions, each from its dark colour to white.
    const uint32_t starts[] = {0x00802000, 0x00008020, 0x00200080, 0x00606000};
    for (uint8_t direction = 0; direction < 4; ++direction) {
        // Squares start at 20, 115, 210 and 305, each 80 wide with 15 between them.
        const int32_t left = 20 + 95 * direction;
        AddGradient(page, number++, Area(left, 20, left + 80, 110, false), direction, starts[direction],
                    0x00FFFFFF);
    }
    qrvbuild::BorderFields rounded;
    rounded.graphical = Area(20, 125, 120, 215, false);
    rounded.kind = 1, rounded.width = 3, rounded.radius = 16, rounded.colour1 = 0x00004080;
    qrvbuild::AddBorder(page, number++, rounded);
    qrvbuild::BorderFields bands;
    bands.graphical = Area(150, 125, 250, 215, false);
    bands.kind = 2, bands.width = 10, bands.colour1 = 0x000000C0, bands.colour2 = 0x0000C0C0;
    qrvbuild::AddBorder(page, number++, bands);
    qrvbuild::BorderFields bevel;
    bevel.graphical = Area(280, 125, 380, 215, false);
    // No colours are set for the bevelled kinds, 100 here and 101 on the layout page.
    bevel.kind = 100, bevel.width = 4;
    qrvbuild::AddBorder(page, number++, bevel);
    // Two bevelled buttons that press in when clicked.
    for (int32_t i = 0; i < 2; ++i) {
        qrvbuild::ButtonFields button;
        button.hotSpot.graphical = Area(120 + 100 * i, 230, 200 + 100 * i, 260, false);
        button.face = i == 0 ? 0x00C0C0C0 : 0x0080C0E0;
        button.bevel = 3;
        qrvbuild::AddButton(page, number++, button);
    }
}

void AddPictureButtonPage(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page) {
    int32_t number = kFirstObject;
    // Pictures for up, pressed and under the pointer; the second button has no pointed-at picture and
    // shows its up picture then.
    for (int32_t i = 0; i < 2; ++i) {
        qrvbuild::ButtonFields button;
        button.hotSpot.graphical =
            Area(40, 40 + 70 * i, 40 + kButtonPictureWidth, 40 + 70 * i + kButtonPictureHeight, false);
        button.hotSpot.graphical.placement.drawMode = 0;
        button.hotSpot.graphical.placement.transparency = 1;
        // The key has to equal the magenta ButtonPicture leaves outside the plate, or the corners
        // would show.
        button.hotSpot.graphical.placement.keyColour = 0x00FF00FF;
        button.flags = 0x2 | 0x4;
        button.up = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 1};
        button.down = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 2};
        // The reference and its resource child, added under the same condition further down,
        // belong together.
        if (i == 0)
            button.over = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 3};
        qrvbuild::FolderBuilder& folder = qrvbuild::AddButton(page, number++, button);
        qrvbuild::AddExternalResourceObject(folder, 1, {"button-up.bmp", 1, 2});
        qrvbuild::AddExternalResourceObject(folder, 2, {"button-down.bmp", 1, 2});
        if (i == 0)
            qrvbuild::AddExternalResourceObject(folder, 3, {"button-over.bmp", 1, 2});
    }
    // The image stored inside the publication, at its own size: a clipped picture never stretches.
    builder.TopLevel(kImageFolder).Data(StoredPicture());
    // The rectangle is 120 x 80, exactly the size StoredPicture draws.
    qrvbuild::HotSpotFields image;
    image.graphical = Area(200, 60, 320, 140, false);
    image.graphical.placement.drawMode = 0;
    image.graphical.keyImage = {qrvbuild::kResourceObjectCategory, qrvbuild::kInternalResourceKind, 1};
    qrvbuild::FolderBuilder& folder = qrvbuild::AddHotSpot(page, 3, number++, image);
    // The link runs in two steps: the key image names child 1 of this folder, and child 1 names
    // the top-level folder with the data.
    qrvbuild::AddInternalResourceObject(folder, 1, int32_t(kImageFolder), kInternalPictureKind);
}

// A gradient over the whole page and a frame whose bevelled bar along the bottom stretches with it; the
// frame's corner buttons keep their size.
void AddLayoutPage(qrvbuild::FolderBuilder& page) {
    int32_t number = kFirstObject;
    AddGradient(page, number++, Area(0, 0, 400, 300, true), 2, 0x00603010, 0x00F0D0A0);
    qrvbuild::BorderFields edge;
    edge.graphical = Area(10, 10, 390, 240, true);
    edge.kind = 101, edge.width = 3;
    qrvbuild::AddBorder(page, number++, edge);
    qrvbuild::HotSpotFields frame;
    frame.graphical = Area(20, 20, 380, 230, true);
    qrvbuild::FolderBuilder& inside = qrvbuild::AddFrame(page, number++, frame);
    // Counted from the frame's corner, the outer buttons keep a margin of 10 within its 360 x 210,
    // and the last one sits in the centre, around 180, 105. It stretches like the bar.
    const struct {
        int32_t left, top, right, bottom;
        bool stretches;
        uint32_t face;
    } buttons[] = {{10, 10, 90, 50, false, 0x0040C0C0},
                   {270, 10, 350, 50, false, 0x00C0C040},
                   {10, 160, 350, 200, true, 0x00C08080},
                   {130, 70, 230, 140, true, 0x0080C080}};
    for (const auto& b : buttons) {
        qrvbuild::ButtonFields button;
        button.hotSpot.graphical = Area(b.left, b.top, b.right, b.bottom, b.stretches);
        button.face = b.face;
        qrvbuild::AddButton(inside, number++, button);
    }
}

} // namespace

bool WriteDemoObjectFiles(const std::string& directory) {
    // An empty directory gives bare names in the working directory; adding the slash then would
    // point to the root.
    const std::string at = directory.empty() ? "" : directory + "/";
    return WriteFileBytes(at + "button-up.bmp", ButtonPicture(0x3070D0)) &&
           WriteFileBytes(at + "button-down.bmp", ButtonPicture(0x204890)) &&
           WriteFileBytes(at + "button-over.bmp", ButtonPicture(0x50A0F0));
}

DemoChapter DemoObjectsChapter() {
    DemoChapter chapter{12, {120, 121, 122}, false, "Objects", 3000};
    chapter.pageColours = {0x00E0E0E0, 0x00D0D8E0, 0x00404040};
    // Without a fixed size the chapter's pages can follow the window, which the stretching areas
    // of the third page rely on.
    chapter.fixedSize = false;
    // The builder is passed on for the second page alone, whose stored image goes into a top-level
    // folder outside the page.
    chapter.addPageObjects = [](qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page,
                                size_t index) {
        if (index == 0)
            AddDecorationPage(page);
        else if (index == 1)
            AddPictureButtonPage(builder, page);
        else
            AddLayoutPage(page);
    };
    return chapter;
}

} // namespace qrvdemo
