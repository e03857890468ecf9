// Pictures on a page in a whole run: picture files beside the publication shown by page objects, centred
// in an odd gap and keyed with magenta, as the screen shows them.
#include "e2e/E2EPublication.h"

#include "support/builder/ObjectWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/pictures/CgmWriter.h"
#include "support/pictures/JpegFiles.h"
#include "support/pictures/PhotoCdWriter.h"
#include "support/pictures/PictureWriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// The page of 300 x 100 lies centred in the 640 x 480 client area of the main window, whose shot has a
// border of one pixel.
constexpr int kPageX = 171, kPageY = 191;
// 0x00bbggrr, as shots answer.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kYellow = 0x00FFFF;

// A page object over the rectangle showing the picture file beside the publication.
void AddPicture(qrvbuild::FolderBuilder& page, int32_t number, int32_t left, int32_t top, int32_t right,
                int32_t bottom, const qrvbuild::PlacementFields& placement, const char* file) {
    qrvbuild::HotSpotFields fields;
    fields.graphical.left = left;
    fields.graphical.top = top;
    fields.graphical.right = right;
    fields.graphical.bottom = bottom;
    fields.graphical.placement = placement;
    fields.graphical.keyImage = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 1};
    qrvbuild::FolderBuilder& object = qrvbuild::AddSimpleHotSpot(page, number, fields);
    qrvbuild::AddExternalResourceObject(object, 1, {file, 1, 2});
}

using PictureRunTest = e2e::PlayerTest;

TEST_F(PictureRunTest, PicturesBesideThePublicationShowInTheirPlacement) {
    // 100 x 50, red in the first column and blue in the last, centred in 201 x 50: drawn 101 wide from 50 in.
    ASSERT_TRUE(WriteFileBytes(ShotPath("bars.bmp"), WriteBmp(Bmp24(100, 50, [](int x, int) {
                                   return x == 0 ? 0xFF0000u : x == 99 ? 0x0000FFu : 0x00FF00u;
                               }))));
    // Magenta on the left, yellow on the right.
    ASSERT_TRUE(WriteFileBytes(ShotPath("keyed.bmp"), WriteBmp(Bmp24(40, 40, [](int x, int) {
                                   return x < 20 ? 0xFF00FFu : 0xFFFF00u;
                               }))));
    e2e::Page page = e2e::ColouredPage(1, 0x00808080);
    page.right = 300;
    page.objects = [](qrvbuild::FolderBuilder& folder) {
        qrvbuild::PlacementFields centred;
        centred.drawMode = 3;
        AddPicture(folder, 1, 0, 0, 201, 50, centred, "bars.bmp");
        qrvbuild::PlacementFields keyed;
        keyed.drawMode = 0;
        keyed.transparency = 1;
        AddPicture(folder, 2, 220, 10, 260, 50, keyed, "keyed.bmp");
    };
    e2e::Publication publication;
    publication.chapters = {{1, false, "Pictures", {page}}};
    Play(publication, "500 shot " + ShotPath("page.png") + "\n600 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    const auto at = [&](int x, int y) {
        return e2e::ShotPixel(ShotPath("page.png"), kPageX + x, kPageY + y);
    };
    const uint32_t empty = at(290, 90);
    EXPECT_NE(empty, kGreen);
    EXPECT_EQ(at(49, 20), empty);
    EXPECT_EQ(at(50, 20), kRed);
    EXPECT_EQ(at(100, 20), kGreen);
    EXPECT_EQ(at(150, 20), kBlue);
    EXPECT_EQ(at(151, 20), empty);
    EXPECT_EQ(at(225, 20), empty); // magenta is the key
    EXPECT_EQ(at(250, 20), kYellow);
}

// Whether two 0x00bbggrr colours differ by at most tolerance in each channel.
bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_F(PictureRunTest, TgaJpegCgmAndPhotoCdPicturesShowInARun) {
    // Each a flat colour, so that what shows is known apart from the decoders: a run-coded TGA stored top row
    // first, a JPEG (lossy, so near), a CGM whose background is yellow and whose left half a filled red
    // rectangle, and a Photo CD image pac (PhotoYCC rounds, so near).
    TgaPicture tga;
    tga.type = 10;
    tga.width = 30;
    tga.height = 20;
    tga.descriptor = 0x20;
    for (int i = 0; i < 30 * 20; ++i)
        tga.pixels.insert(tga.pixels.end(), {0xA0, 0x60, 0x20}); // blue, green, red
    ASSERT_TRUE(WriteFileBytes(ShotPath("flat.tga"), WriteTga(tga)));
    JpegPicture jpeg;
    jpeg.width = 32;
    jpeg.height = 24;
    for (int i = 0; i < 32 * 24; ++i)
        jpeg.samples.insert(jpeg.samples.end(), {40, 160, 90});
    ASSERT_TRUE(WriteFileBytes(ShotPath("flat.jpg"), WriteJpeg(jpeg)));
    using P = CgmWriter::Parameters;
    const std::vector<uint8_t> cgm = CgmWriter()
                                         .Start(0, 0, 100, 100)
                                         .Element(2, 7, P().Byte(255).Byte(255).Byte(0))
                                         .Element(5, 22, P().Int(1))
                                         .Element(5, 23, P().Byte(255).Byte(0).Byte(0))
                                         .Element(4, 11, P().Ints({0, 0, 50, 100}))
                                         .End();
    ASSERT_TRUE(WriteFileBytes(ShotPath("halves.cgm"), cgm));
    std::vector<uint8_t> rgb;
    for (int i = 0; i < kImagePacWidth * kImagePacHeight; ++i)
        rgb.insert(rgb.end(), {200, 100, 50});
    ASSERT_TRUE(WriteFileBytes(ShotPath("flat.pcd"), WriteImagePac(rgb)));

    e2e::Page page = e2e::ColouredPage(1, 0x00808080);
    page.right = 300;
    page.objects = [](qrvbuild::FolderBuilder& folder) {
        qrvbuild::PlacementFields stretched;
        stretched.drawMode = 1;
        AddPicture(folder, 1, 0, 0, 60, 50, stretched, "flat.tga");
        AddPicture(folder, 2, 70, 0, 130, 50, stretched, "flat.jpg");
        AddPicture(folder, 3, 140, 0, 200, 50, stretched, "halves.cgm");
        AddPicture(folder, 4, 210, 0, 270, 50, stretched, "flat.pcd");
    };
    e2e::Publication publication;
    publication.chapters = {{1, false, "Formats", {page}}};
    Play(publication, "500 shot " + ShotPath("formats.png") + "\n600 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    const auto at = [&](int x, int y) {
        return e2e::ShotPixel(ShotPath("formats.png"), kPageX + x, kPageY + y);
    };
    EXPECT_EQ(at(30, 25), 0xA06020u);
    EXPECT_TRUE(Near(at(100, 25), 0x5AA028u, 4)) << std::hex << at(100, 25);
    EXPECT_EQ(at(150, 25), kRed);
    EXPECT_EQ(at(190, 25), kYellow);
    EXPECT_TRUE(Near(at(240, 25), 0x3264C8u, 3)) << std::hex << at(240, 25);
    EXPECT_EQ(at(285, 25), at(285, 80)); // nothing past the last picture
}

} // namespace
