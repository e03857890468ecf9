/*
 * Draws sample pictures in several file formats and lays them out on the demo's three picture
 * pages. WriteDemoPictureFiles encodes six of them beside the publication, and AddDemoPictures
 * adds the objects that show them, choosing the layout by page index. The third page refers to
 * files that WriteDemoFormatFiles in DemoPictureFormats.cpp writes, so both writers have to run
 * for the pages to be complete. One more picture is no file at all: it is stored in a top-level
 * folder of the publication while the second page is built.
 */
#include "qrvdemo/DemoPictures.h"

#include "support/builder/ObjectWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/pictures/PictureWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qrvdemo {

namespace {

// Differs from the 60 that DemoObjects.cpp uses for its stored image, so the two can live in one
// publication.
constexpr uint32_t kInternalFolder = 50;
constexpr int32_t kFirstObject = 10;

uint8_t Clamp(double v) {
    // Converting a double outside the byte's range is undefined in C++, so the clamp has to come
    // first. The fraction is cut off, not rounded: 254.9 gives 254.
    return uint8_t(std::clamp(v, 0.0, 255.0));
}

// A photograph-like landscape: sky, sun and hills.
PngPicture Photo() {
    PngPicture p;
    p.width = 320;
    p.height = 200;
    p.filter = 5;
    for (uint32_t y = 0; y < p.height; ++y) {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < p.width; ++x) {
            // The hill line moves between rows 95 and 165, and rows below it are painted over the
            // sky.
            const double hill = 130 + 25 * std::sin(x / 40.0) + 10 * std::sin(x / 13.0);
            // The casts matter because x and y are unsigned: x - 250 would wrap to a huge number
            // for the columns left of the sun.
            const double sun = std::hypot(double(x) - 250, double(y) - 50);
            double r = 90 + y / 2.0, g = 150 + y / 3.0, b = 240 - y / 4.0;
            if (sun < 22)
                r = 255, g = 230, b = 120;
            if (y > hill)
                r = 40 + (y - hill), g = 140 - (y - hill) / 3, b = 50;
            row.insert(row.end(), {Clamp(r), Clamp(g), Clamp(b)});
        }
        p.rows.push_back(row);
    }
    return p;
}

// Stripes of 8-bit colours coded in runs: the BMP writer stores the codes as they are given.
std::vector<uint8_t> RunLengthBmp() {
    BmpPicture b;
    b.width = 96;
    b.height = 64;
    b.bits = 8;
    b.compression = 1;
    // The products wrap on purpose of the byte cast: entry 60 becomes 44, 75, 28, since 300 and
    // 540 lose their multiples of 256.
    for (int i = 0; i < 256; ++i)
        b.colours.insert(b.colours.end(), {uint8_t(i * 5), uint8_t(255 - i * 3), uint8_t(i * 9), 0});
    for (int y = 0; y < b.height; ++y) {
        // Each pair is a count and a colour index, so three runs of 32 fill the 96 pixels. At x =
        // 64, y = 56 the index is (2 + 7) % 12 * 20 = 180.
        for (int x = 0; x < b.width; x += 32)
            b.pixels.insert(b.pixels.end(), {32, uint8_t((x / 32 + y / 8) % 12 * 20)});
        // A zero count introduces a marker: 0, 0 ends a row, and 0, 1 after the loop ends the
        // bitmap.
        b.pixels.insert(b.pixels.end(), {0, 0});
    }
    b.pixels.insert(b.pixels.end(), {0, 1});
    // The size of coded data does not follow from width and height, so it is taken once the last
    // marker is in: 64 rows of 8 bytes and 2 more make 514.
    b.sizeImage = uint32_t(b.pixels.size());
    return WriteBmp(b);
}

// Concentric rings in three 8-bit planes.
std::vector<uint8_t> RingsPcx() {
    PcxPicture p;
    p.width = 96;
    p.height = 64;
    p.bitsPerPlane = 8;
    p.planes = 3;
    const int line = PcxBytesPerLine(p);
    for (int y = 0; y < p.height; ++y) {
        // A row holds its red, green and blue planes one after another. The offsets use the bytes
        // per line and not the width, so padding at a plane's end stays zero and the next plane
        // starts in the right place.
        std::vector<uint8_t> planes(size_t(line) * 3, 0);
        for (int x = 0; x < p.width; ++x) {
            // The farthest corner is about 57.7 away and gives ring 9, so 25 * 9 = 225 and 255 -
            // 180 = 75 stay within a byte.
            const int ring = int(std::hypot(x - 48.0, y - 32.0)) / 6;
            planes[size_t(x)] = uint8_t(ring % 2 ? 240 : 30);
            planes[size_t(line + x)] = uint8_t(ring * 25);
            planes[size_t(2 * line + x)] = uint8_t(255 - ring * 20);
        }
        p.lines.push_back(planes);
    }
    return WritePcx(p);
}

// A star on magenta, interlaced, in a palette of four colours: magenta becomes transparent.
std::vector<uint8_t> KeyedStarPng() {
    PngPicture p;
    p.width = 64;
    p.height = 64;
    p.depth = 2;
    p.colourType = 3;
    p.interlaced = true;
    p.palette = {255, 0, 255, 255, 210, 0, 200, 60, 0, 255, 255, 255};
    for (uint32_t y = 0; y < p.height; ++y) {
        std::vector<uint32_t> samples;
        for (uint32_t x = 0; x < p.width; ++x) {
            const double dx = double(x) - 31.5, dy = double(y) - 31.5;
            const double angle = std::atan2(dy, dx), radius = std::hypot(dx, dy);
            // The outline swings between radius 30 at the five points and 6 in the notches. At
            // angle 0, pixels nearer than 27 take palette entry 1, those up to 30 the rim's entry
            // 2, and the rest the magenta entry 0.
            const double edge = 18 + 12 * std::cos(5 * angle);
            samples.push_back(radius < edge - 3 ? 1 : radius < edge ? 2 : 0);
        }
        // Rows are handed over whole and from the top although the picture is interlaced; at 2
        // bits a sample, 64 samples make 16 bytes.
        p.rows.push_back(PackPngSamples(samples, 2));
    }
    return WritePng(p);
}

// A small checker tile.
std::vector<uint8_t> TileBmp() {
    BmpPicture b;
    b.width = 24;
    b.height = 24;
    b.bits = 24;
    // A row takes 24 * 3 = 72 bytes, a multiple of 4, so no padding is added. Blue comes first in
    // each pixel, which makes the dark squares a deep blue.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool dark = (x / 12 + y / 12) % 2;
            b.pixels.insert(b.pixels.end(),
                            {uint8_t(dark ? 120 : 230), uint8_t(dark ? 60 : 200), uint8_t(dark ? 20 : 160)});
        }
    return WriteBmp(b);
}

// A placeable Windows metafile of 120 × 80 (bounding box (-10, -10)-(110, 70)): a filled ellipse.
std::vector<uint8_t> EllipseMetafile() {
    std::vector<uint8_t> out = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
    // The box edges are signed words stored low byte first: -10 becomes F6 FF.
    for (int16_t v : {int16_t(-10), int16_t(-10), int16_t(110), int16_t(70)}) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    }
    // At 96 units to the inch the box of 120 x 80 measures 1.25 by about 0.83 inches.
    out.insert(out.end(), {96, 0, 0, 0, 0, 0, 0, 0});
    const auto word = [](std::vector<uint8_t>& v, uint32_t w) {
        v.push_back(uint8_t(w));
        v.push_back(uint8_t(w >> 8));
    };
    // Records are collected apart because the header before them states their length.
    std::vector<uint8_t> records;
    // SetWindowOrg(-10, -10), SetWindowExt(120, 80), CreateBrushIndirect(solid blue), SelectObject(0),
    // Ellipse(-5, -5, 105, 65), end of file.
    for (uint32_t w : {5u, 0u, 0x20Bu, uint32_t(uint16_t(-10)), uint32_t(uint16_t(-10))})
        word(records, w);
    // A record starts with its own size in words, as two words, then its function number; the
    // parameters follow in reverse order, here the height before the width. The size counts
    // everything: 2 + 1 + 2 = 5.
    for (uint32_t w : {5u, 0u, 0x20Cu, 80u, 120u})
        word(records, w);
    // The colour takes two words, low one first: 0x0030C040 has red 0x40, green 0xC0 and blue
    // 0x30.
    for (uint32_t w : {7u, 0u, 0x2FCu, 0u, 0xC040u, 0x0030u, 0u})
        word(records, w);
    // The brush is the first object created and so has index 0; it has to be selected before the
    // ellipse is drawn.
    for (uint32_t w : {4u, 0u, 0x12Du, 0u})
        word(records, w);
    for (uint32_t w : {7u, 0u, 0x418u, 65u, 105u, uint32_t(uint16_t(-5)), uint32_t(uint16_t(-5))})
        word(records, w);
    for (uint32_t w : {3u, 0u, 0u})
        word(records, w);
    // The length counts the 9 header words and the records but not the placeable part in front: 9
    // + 31 = 40.
    const uint32_t words = uint32_t(9 + records.size() / 2);
    std::vector<uint8_t> header;
    // After the length come the number of objects, 1, and the size of the largest record, 7 words.
    // A further object or a longer record has to be reflected here.
    for (uint32_t w : {1u, 9u, 0x300u, words & 0xFFFF, words >> 16, 1u, 7u, 0u, 0u})
        word(header, w);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// A 24-bit internal picture of two rectangles, one raw and one run-coded.
std::vector<uint8_t> InternalPictureItem() {
    InternalPicture p;
    p.width = 80;
    p.height = 60;
    p.bits = 24;
    p.frames.resize(1);
    InternalRect raw;
    raw.right = 80;
    raw.bottom = 30;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            raw.data.insert(raw.data.end(), {uint8_t(x * 3), uint8_t(200 - y * 4), uint8_t(120)});
    // Covers the lower half, directly below the raw rectangle, which ends at row 30.
    InternalRect runs;
    runs.runCoded = true;
    runs.top = 30;
    runs.right = 80;
    runs.bottom = 60;
    // Each run starts with its length, low byte first, and ends with the colour. 400 pixels are
    // five rows of 80, so six runs fill exactly the 30 rows.
    for (int band = 0; band < 6; ++band)
        runs.data.insert(runs.data.end(), {uint8_t(400 & 0xFF), uint8_t(400 >> 8), 1, uint8_t(band * 40), 40,
                                           uint8_t(250 - band * 30)});
    p.frames[0].rects = {raw, runs};
    return WriteInternalPicture(p);
}

// Callers fill this with braces by position, so the order of the fields matters.
struct Shown {
    int32_t left, top, right, bottom;
    qrvbuild::PlacementFields placement;
};

qrvbuild::PlacementFields Placement(uint8_t mode, uint8_t keepAspect = 0, uint8_t transparency = 0) {
    qrvbuild::PlacementFields p;
    p.drawMode = mode;
    p.keepAspect = keepAspect;
    p.transparency = transparency;
    return p;
}

// A plain object showing its resource child 1 as its picture.
qrvbuild::FolderBuilder& AddPictureObject(qrvbuild::FolderBuilder& page, int32_t number, const Shown& shown,
                                          int16_t resourceKind) {
    // The object points to a resource child that does not exist yet: the caller has to add child 1
    // of the same resource kind to the answered folder.
    qrvbuild::HotSpotFields fields;
    fields.graphical.left = shown.left;
    fields.graphical.top = shown.top;
    fields.graphical.right = shown.right;
    fields.graphical.bottom = shown.bottom;
    fields.graphical.placement = shown.placement;
    fields.graphical.keyImage = {qrvbuild::kResourceObjectCategory, resourceKind, 1};
    return qrvbuild::AddSimpleHotSpot(page, number, fields);
}

void AddFilePicture(qrvbuild::FolderBuilder& page, int32_t number, const Shown& shown, const char* file,
                    int8_t kind = 2) {
    qrvbuild::FolderBuilder& object = AddPictureObject(page, number, shown, qrvbuild::kExternalResourceKind);
    qrvbuild::AddExternalResourceObject(object, 1, {file, 1, kind});
}

} // namespace

bool WriteDemoPictureFiles(const std::string& directory) {
    const std::string at = directory.empty() ? "" : directory + "/";
    return WriteFileBytes(at + "photo.png", WritePng(Photo())) &&
           WriteFileBytes(at + "stripes.bmp", RunLengthBmp()) &&
           WriteFileBytes(at + "rings.pcx", RingsPcx()) && WriteFileBytes(at + "star.png", KeyedStarPng()) &&
           WriteFileBytes(at + "tile.bmp", TileBmp()) &&
           WriteFileBytes(at + "ellipse.wmf", EllipseMetafile());
}

void AddDemoPictures(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page, size_t index) {
    // Numbering starts afresh on each call, as the objects go into the given page.
    int32_t number = kFirstObject;
    if (index == 2) {
        // One picture of each further format, each fitted with its proportions into a sixth of the page.
        AddFilePicture(page, number++, {10, 10, 130, 140, Placement(1, 1)}, "dusk.tga");
        AddFilePicture(page, number++, {140, 10, 260, 140, Placement(1, 1)}, "dusk.jpg");
        AddFilePicture(page, number++, {270, 10, 390, 140, Placement(1, 1)}, "grey.jpg");
        AddFilePicture(page, number++, {10, 160, 130, 290, Placement(1, 1)}, "bands.jpg");
        AddFilePicture(page, number++, {140, 160, 260, 290, Placement(1, 1)}, "drawing.cgm");
        AddFilePicture(page, number++, {270, 160, 390, 290, Placement(1, 1)}, "dusk.pcd");
        return;
    }
    // The photograph of 320 x 200 grows by the smaller of 400 / 320 and 300 / 200, so it is shown
    // at 400 x 250.
    if (index == 0) {
        // The photograph fills the page's width with its own proportions; the others sit on it.
        AddFilePicture(page, number++, {0, 0, 400, 300, Placement(1, 1)}, "photo.png");
        // The rectangles for the stripes and the rings are 96 x 64, the size of those pictures.
        AddFilePicture(page, number++, {20, 20, 116, 84, Placement(0)}, "stripes.bmp");
        AddFilePicture(page, number++, {150, 20, 246, 84, Placement(1, 0)}, "rings.pcx");
        AddFilePicture(page, number++, {280, 150, 380, 240, Placement(3, 0, 1)}, "star.png");
        return;
    }
    AddFilePicture(page, number++, {10, 10, 190, 130, Placement(2)}, "tile.bmp");
    AddFilePicture(page, number++, {210, 10, 390, 130, Placement(3)}, "stripes.bmp");
    AddFilePicture(page, number++, {10, 150, 190, 240, Placement(1, 1)}, "ellipse.wmf", 3);
    // The data goes into the top-level folder, and the object's child 1, added last, refers to it
    // by the same folder number.
    qrvbuild::AddInternalMedia(builder, kInternalFolder, InternalPictureItem());
    qrvbuild::FolderBuilder& internal = AddPictureObject(
        page, number++, {210, 150, 390, 240, Placement(1, 1)}, qrvbuild::kInternalResourceKind);
    qrvbuild::AddInternalResourceObject(internal, 1, int32_t(kInternalFolder), 12);
}

} // namespace qrvdemo
