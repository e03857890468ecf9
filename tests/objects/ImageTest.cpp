// The image object: both stored codes make it, and only a clipped picture keeps its size when the
// container stretches, whatever the size modes say.
#include "ObjectTestSupport.h"

#include "objects/QRVImage.h"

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

} // namespace
} // namespace objecttest
