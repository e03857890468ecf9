// The image object: both stored codes make it, and only a clipped picture keeps its size when the
// container stretches, whatever the size modes say.
#include "ObjectTestSupport.h"

#include "objects/QRVImage.h"
#include "support/builder/ResourceWriters.h"
#include "support/pictures/PictureWriters.h"

#include <fstream>

namespace objecttest {
namespace {

using ImageObjectTest = ObjectTest;

TEST_F(ImageObjectTest, BothCodesMakeAnImageThatStretchesUnlessClipped) {
    struct Row {
        int16_t kind;
        uint8_t drawMode;
        uint8_t horizontalMode, verticalMode;
        bool stretched;
    };
    const Row rows[] = {
        {3, 0, 1, 1, false}, {6, 0, 1, 1, false}, {3, 1, 0, 0, true}, {6, 2, 0, 0, true}, {3, 3, 1, 1, true},
    };
    qrvbuild::FolderBuilder& page = AddPage(1);
    int32_t number = 0;
    for (const Row& row : rows) {
        qrvbuild::HotSpotFields fields;
        fields.graphical.placement.drawMode = row.drawMode;
        fields.graphical.horizontalMode = row.horizontalMode;
        fields.graphical.verticalMode = row.verticalMode;
        qrvbuild::AddHotSpot(page, row.kind, ++number, fields);
    }
    Show();
    number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE("object " + std::to_string(number + 1));
        QRVImage& image = Object<QRVImage>(++number);
        EXPECT_EQ(image.IsHorizontallyStretched(), row.stretched);
        EXPECT_EQ(image.IsVerticallyStretched(), row.stretched);
    }
}

// A picture of 20 x 10, red in its left half and blue in its right half, beside the publication, shown by
// images of 40 x 20 in each draw mode: clipped at the corner, stretched, tiled two by two and centred.
TEST_F(ImageObjectTest, EachDrawModeShowsTheBmpPictureInItsPlace) {
    BmpPicture bmp;
    bmp.width = 20;
    bmp.height = 10;
    bmp.pixels.assign(size_t{60} * 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* pixel = bmp.pixels.data() + 60 * y + 3 * x;
            pixel[x < 10 ? 2 : 0] = 0xFF; // blue, green, red
        }
    const std::vector<uint8_t> bytes = WriteBmp(bmp);
    std::ofstream(m_directory / "halves.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    qrvbuild::FolderBuilder& page = AddPage(1);
    for (uint8_t mode = 0; mode < 4; ++mode) {
        qrvbuild::HotSpotFields fields;
        fields.graphical.left = 50 * mode, fields.graphical.right = 50 * mode + 40;
        fields.graphical.top = 0, fields.graphical.bottom = 20;
        fields.graphical.placement.drawMode = mode;
        fields.graphical.keyImage = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 1};
        qrvbuild::FolderBuilder& image = qrvbuild::AddHotSpot(page, QRVImage::kKind, mode + 1, fields);
        qrvbuild::AddExternalResourceObject(image, 1, {"halves.bmp", 1, 2});
    }
    Show();
    constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kPage = 0xFFFFFF;
    const struct {
        int32_t x, y;
        COLORREF colour;
    } points[] = {
        {5, 5, kRed},     {15, 5, kBlue},   {25, 5, kPage},   {5, 15, kPage},  // clipped
        {55, 15, kRed},   {65, 5, kRed},    {75, 5, kBlue},   {85, 15, kBlue}, // stretched
        {125, 5, kRed},   {135, 15, kBlue}, {105, 15, kRed},                   // tiled
        {152, 2, kPage},  {162, 7, kRed},   {175, 7, kBlue},  {185, 7, kPage}, // centred
    };
    for (const auto& point : points)
        EXPECT_EQ(PagePixel(point.x, point.y), point.colour) << point.x << "," << point.y;
}

} // namespace
} // namespace objecttest
