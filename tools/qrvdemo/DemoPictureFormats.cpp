#include "qrvdemo/DemoPictureFormats.h"

#include "support/pictures/CgmWriter.h"
#include "support/pictures/JpegFiles.h"
#include "support/pictures/PhotoCdWriter.h"
#include "support/pictures/PictureWriters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qrvdemo {

namespace {

using Rgb = std::array<uint8_t, 3>;

uint8_t Clamp(double v) {
    return uint8_t(std::clamp(v, 0.0, 255.0));
}

// A lake at dusk, at (u, v) of the picture (0 to 1 each): a sky going from violet to orange, a low sun,
// dark hills and the sky mirrored darker in the water.
Rgb Dusk(double u, double v) {
    const double horizon = 0.62 - 0.06 * std::sin(u * 7.0);
    const bool water = v > 0.72;
    const double sv = water ? 1.44 - v : v; // the water mirrors the sky
    double r = 90 + 160 * sv, g = 40 + 110 * sv, b = 140 - 60 * sv;
    if (std::hypot(u - 0.7, (sv - 0.55) * 1.5) < 0.07)
        r = 255, g = 210, b = 120;
    if (!water && v > horizon)
        r = 40, g = 50 + 40 * (v - horizon), b = 45;
    const double shade = water ? 0.6 : 1.0;
    return {Clamp(r * shade), Clamp(g * shade), Clamp(b * shade)};
}

std::vector<uint8_t> DuskRgb(int width, int height) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb p = Dusk((x + 0.5) / width, (y + 0.5) / height);
            rgb.insert(rgb.end(), p.begin(), p.end());
        }
    return rgb;
}

// Run-length coded, rows top first; its flat sky bands pack into runs.
std::vector<uint8_t> DuskTga() {
    TgaPicture t;
    t.type = 10;
    t.width = 120;
    t.height = 90;
    t.depth = 24;
    t.descriptor = 0x20;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            // Stepped to eight shades a band, so that neighbours repeat.
            const Rgb p = Dusk((x / 8 * 8 + 4.0) / t.width, (y / 6 * 6 + 3.0) / t.height);
            t.pixels.insert(t.pixels.end(), {p[2], p[1], p[0]});
        }
    return WriteTga(t);
}

JpegPicture DuskJpeg(int width, int height, bool grey) {
    JpegPicture j;
    j.width = width;
    j.height = height;
    j.components = grey ? 1 : 3;
    const std::vector<uint8_t> rgb = DuskRgb(width, height);
    if (!grey) {
        j.samples = rgb;
        return j;
    }
    for (size_t i = 0; i < rgb.size(); i += 3)
        j.samples.push_back(Clamp(0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2]));
    return j;
}

// Two bands of JPEG, the top one warm and the bottom one cool, as a Macintosh picture.
std::vector<uint8_t> BandsPicture() {
    const auto band = [](Rgb a, Rgb b) {
        JpegPicture j;
        j.width = 120;
        j.height = 45;
        for (int y = 0; y < j.height; ++y)
            for (int x = 0; x < j.width; ++x) {
                const Rgb& p = (x / 15 + y / 15) % 2 ? a : b;
                j.samples.insert(j.samples.end(), p.begin(), p.end());
            }
        return WriteJpeg(j);
    };
    return WriteMacJpegPicture({band({230, 120, 40}, {250, 200, 60}), band({40, 90, 200}, {90, 180, 230})},
                               90);
}

// A drawing of every kind of primitive: polylines, a filled polygon, a hatched rectangle, an upright and a
// turned ellipse, an arc, markers and a line of text, on a 1000 x 750 extent.
std::vector<uint8_t> Drawing() {
    using P = CgmWriter::Parameters;
    const auto colour = [](int r, int g, int b) { return P().Byte(r).Byte(g).Byte(b); };
    CgmWriter cgm;
    cgm.Start(0, 0, 1000, 750);
    cgm.Element(2, 7, colour(255, 255, 240)); // background
    cgm.Element(5, 3, P().Int(6)).Element(5, 4, colour(200, 30, 30)); // line width and colour
    cgm.Element(4, 1, P().Ints({40, 700, 200, 600, 360, 700, 520, 600}));
    cgm.Element(5, 4, colour(30, 120, 30)).Element(4, 1, P().Ints({40, 560, 520, 560}));
    // A filled polygon: solid interior, blue, with its edge.
    cgm.Element(5, 22, P().Int(1)).Element(5, 23, colour(60, 90, 220));
    cgm.Element(4, 7, P().Ints({600, 700, 960, 700, 900, 480, 660, 480}));
    // A hatched rectangle.
    cgm.Element(5, 22, P().Int(3)).Element(5, 24, P().Int(4)).Element(5, 23, colour(120, 60, 160));
    cgm.Element(4, 11, P().Ints({40, 420, 300, 240}));
    // An upright ellipse and a turned one: centre, then the two conjugate diameter end points.
    cgm.Element(5, 22, P().Int(1)).Element(5, 23, colour(240, 180, 40));
    cgm.Element(4, 17, P().Ints({420, 330, 520, 330, 420, 400}));
    cgm.Element(5, 23, colour(40, 180, 170));
    cgm.Element(4, 17, P().Ints({720, 330, 800, 390, 680, 384}));
    // A circular arc through three points.
    cgm.Element(5, 4, colour(0, 0, 0)).Element(4, 13, P().Ints({600, 160, 760, 240, 920, 160}));
    // Markers: a star and circles.
    cgm.Element(5, 6, P().Int(3)).Element(5, 7, P().Int(24)).Element(5, 8, colour(200, 0, 120));
    cgm.Element(4, 3, P().Ints({100, 140, 160, 100, 220, 140}));
    cgm.Element(5, 6, P().Int(4)).Element(4, 3, P().Ints({280, 100, 340, 140}));
    // A line of text.
    cgm.Element(5, 15, P().Int(60)).Element(5, 14, colour(20, 20, 20));
    cgm.Element(4, 4, P().Ints({40, 30, 1}).String("CGM"));
    return cgm.End();
}

} // namespace

bool WriteDemoFormatFiles(const std::string& directory) {
    const std::string at = directory.empty() ? "" : directory + "/";
    return WriteFileBytes(at + "dusk.tga", DuskTga()) &&
           WriteFileBytes(at + "dusk.jpg", WriteJpeg(DuskJpeg(160, 120, false))) &&
           WriteFileBytes(at + "grey.jpg", WriteJpeg(DuskJpeg(160, 120, true))) &&
           WriteFileBytes(at + "bands.jpg", BandsPicture()) && WriteFileBytes(at + "drawing.cgm", Drawing()) &&
           WriteFileBytes(at + "dusk.pcd", WriteImagePac(DuskRgb(kImagePacWidth, kImagePacHeight)));
}

} // namespace qrvdemo
