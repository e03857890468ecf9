// Drawing: the flags derived from records and the surfaces they give at 24, 16 and 8 bits, composed
// pixels of translucent and shadowed objects, the culling of covered objects and what a move repaints.
#include "ObjectTestSupport.h"

#include "render/QRVBitmapGraphicalObjectSurface.h"
#include "render/QRVPalette.h"
#include "render/QRVScreenBuffer.h"

#include <functional>
#include <limits>

namespace objecttest {
namespace {

using Fields = qrvbuild::GraphicalObjectFields;

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

Fields At(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Fields fields;
    fields.left = left, fields.top = top, fields.right = right, fields.bottom = bottom;
    return fields;
}

class DepthTest : public ObjectTest, public ::testing::WithParamInterface<int32_t> {
protected:
    DepthTest() : ObjectTest(GetParam()) {}
};

struct FlagRow {
    const char* name;
    std::function<void(Fields&)> change;
    uint32_t flags;
    bool ownSurface;
};

TEST_P(DepthTest, RecordsGiveTheirFlagsAndSurfaces) {
    const FlagRow rows[] = {
        {"opaque", [](Fields&) {}, 0x2, false},
        {"translucent", [](Fields& f) { f.opacity = 128; }, 0x42, true},
        {"blend offset", [](Fields& f) { f.blendY = 2; }, 0x102, true},
        {"colour key", [](Fields& f) { f.colourKey = 1; }, 0x22, true},
        {"shadow without mask", [](Fields& f) { f.shadowX = 4; }, 0x402, false},
        // An object that needs its own surface marks itself with its siblings.
        {"effect", [](Fields& f) { f.hideEffect = "Fade"; }, 0x1A, true},
        {"draggable", [](Fields& f) { f.draggable = 1; }, 0xA, true},
        {"animation",
         [](Fields& f) {
             f.shownAnimation = {0, 9, 1};
         },
         0xA, true},
    };
    int32_t number = 0;
    for (const FlagRow& row : rows) {
        Fields fields;
        row.change(fields);
        // Each on a page of its own: a sibling that needs a surface gives one to the others.
        AddFill(AddPage(++number), 1, fields);
    }
    ObjectApp& app = Play();
    number = 0;
    for (const FlagRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(app.Goto(++number), 1);
        QRVGraphicalObject& object = Object(1);
        EXPECT_EQ(object.GetDrawFlags().m_Flags, row.flags);
        EXPECT_EQ(object.HasOwnSurfaces(), row.ownSurface);
        QRVScreenBuffer* buffer = app.View()->GetScreenBuffer();
        if (!row.ownSurface) {
            EXPECT_EQ(object.GetPrimarySurface(), buffer) << "it draws straight into the page";
            continue;
        }
        auto* own = dynamic_cast<QRVBitmapGraphicalObjectSurface*>(object.GetPrimarySurface());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetParent(), buffer);
        EXPECT_EQ(own->GetSurfaceBounds(), QRVRect(0, 0, 100, 100));
        // Without a picture deeper than the screen nothing needs the two-stage surface.
        EXPECT_EQ(object.GetSecondarySurface(), nullptr);
        if (row.flags & 0x40) {
            EXPECT_TRUE(own->IsDibSection())
                << "a translucent object blends from a device-independent bitmap";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenDepths, DepthTest, ::testing::Values(24, 16, 8));

class DrawingTest : public ObjectTest {};

TEST_F(DrawingTest, ObjectsMarkTheirParentAndSiblings) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    Fields translucent;
    translucent.opacity = 128;
    AddFill(AddFill(page, 1, Fields()), 2, translucent);
    qrvbuild::FolderBuilder& group = AddFill(page, 3, Fields());
    Fields draggable;
    draggable.draggable = 1;
    AddFill(group, 4, draggable);
    AddFill(group, 5, Fields());
    // A simple hot spot draws nothing of its own: no surface, never drawn.
    qrvbuild::AddSimpleHotSpot(page, 6, qrvbuild::HotSpotFields());
    Show();
    EXPECT_EQ(Object(1).GetDrawFlags().m_Flags, 0x803u) << "a translucent child copies its parent's pixels";
    EXPECT_EQ(Object(5).GetDrawFlags().m_Flags & 0x8, 0x8u) << "the sibling of a dragged object moves too";
    EXPECT_TRUE(Object(5).HasOwnSurfaces());
    EXPECT_EQ(Object(6).GetDrawFlags().m_Flags, 0x1007u);
    EXPECT_FALSE(Object(6).HasOwnSurfaces());
    EXPECT_TRUE(Object(6).IsNotOpaque());
}

// Resource children, as a key image names them: an internal item (a folder number and its kind) or an
// outside file (its identifier's record, then the word).
void AddInternalResource(qrvbuild::FolderBuilder& owner, int32_t number, uint8_t kind) {
    owner.Record(4, 1, number, qrvbuild::FieldWriter().I32(7).U8(kind));
}

void AddExternalResource(qrvbuild::FolderBuilder& owner, int32_t number, const std::string& path,
                         int8_t kind) {
    qrvbuild::FolderBuilder& object = owner.Record(4, 0, number, qrvbuild::FieldWriter().U32(0));
    qrvbuild::AddResourceIdentifier(object, qrvbuild::ResourceIdentifierRecord({path, -1, kind}));
}

// A hot spot that shows its key image only: whether the child counts as a picture, and whether the
// picture covers the rectangle, decide its flags.
TEST_F(DrawingTest, AKeyImageChildDecidesWhetherTheObjectShowsAPicture) {
    struct KeyRow {
        const char* name;
        std::function<void(qrvbuild::FolderBuilder&)> addChild;
        uint8_t drawMode;
        uint32_t flags;
    };
    const KeyRow rows[] = {
        {"no child", [](qrvbuild::FolderBuilder&) {}, 2, 0x1007},
        {"internal picture tiled", [](qrvbuild::FolderBuilder& o) { AddInternalResource(o, 9, 2); }, 2, 0x2},
        {"internal picture centred", [](qrvbuild::FolderBuilder& o) { AddInternalResource(o, 9, 2); }, 3,
         0x7},
        {"internal metafile tiled", [](qrvbuild::FolderBuilder& o) { AddInternalResource(o, 9, 3); }, 2, 0x7},
        {"outside file without a path", [](qrvbuild::FolderBuilder& o) { AddExternalResource(o, 9, "", 2); },
         2, 0x1007},
        {"outside picture tiled", [](qrvbuild::FolderBuilder& o) { AddExternalResource(o, 9, "a.bmp", 2); },
         2, 0x2},
        {"outside drawing tiled", [](qrvbuild::FolderBuilder& o) { AddExternalResource(o, 9, "a.cgm", 14); },
         2, 0x7},
    };
    int32_t number = 0;
    for (const KeyRow& row : rows) {
        qrvbuild::HotSpotFields keyed;
        keyed.graphical.keyImage = {4, 1, 9};
        if (std::string(row.name).find("outside") != std::string::npos)
            keyed.graphical.keyImage = {4, 0, 9};
        keyed.graphical.placement.drawMode = row.drawMode;
        row.addChild(qrvbuild::AddSimpleHotSpot(AddPage(++number), 1, keyed));
    }
    ObjectApp& app = Play();
    number = 0;
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(app.Goto(++number), 1);
        EXPECT_EQ(Object(1).GetDrawFlags().m_Flags, row.flags);
    }
}

struct PixelRow {
    int16_t opacity;
    COLORREF expected;
};

// Over the white page: a plain copy, a blend at level 126, a blend that keeps the page, and an opacity
// beyond the range that blends as the most opaque level.
TEST_F(DrawingTest, TranslucentObjectsBlendAtTheirLevel) {
    const PixelRow rows[] = {{256, kRed}, {128, RGB(255, 130, 130)}, {0, kWhite}, {300, RGB(255, 1, 1)}};
    qrvbuild::FolderBuilder& page = AddPage(1);
    int32_t left = 0;
    for (const PixelRow& row : rows) {
        Fields fields = At(left, 0, left + 40, 40);
        fields.opacity = row.opacity;
        AddFill(page, 1, fields);
        left += 50;
    }
    Show();
    left = 0;
    for (const PixelRow& row : rows) {
        SCOPED_TRACE("opacity " + std::to_string(row.opacity));
        const COLORREF pixel = PagePixel(left + 20, 20);
        EXPECT_NEAR(GetRValue(pixel), GetRValue(row.expected), 1);
        EXPECT_NEAR(GetGValue(pixel), GetGValue(row.expected), 1);
        EXPECT_NEAR(GetBValue(pixel), GetBValue(row.expected), 1);
        left += 50;
    }
}

// Shadow (4, -3) on (10, 10, 50, 30): a side strip (50, 7, 54, 27) and an end strip (14, 7, 50, 10),
// drawn straight into the page or composed from an own surface.
TEST_F(DrawingTest, ShadowsLieBesideTheObjectDrawnDirectOrComposed) {
    for (int16_t opacity : {256, 255}) {
        SCOPED_TRACE("opacity " + std::to_string(opacity));
        m_app.reset();
        Fields fields = At(10, 10, 50, 30);
        fields.shadowX = 4, fields.shadowY = -3;
        fields.shadowColour = kBlack;
        fields.opacity = opacity;
        AddFill(AddPage(opacity), 1, fields);
        ObjectApp& app = Play();
        ASSERT_EQ(app.Goto(opacity), 1);
        Repaint();
        EXPECT_EQ(Object(1).GetUpdateRect(), QRVRect(10, 7, 54, 30));
        EXPECT_EQ(Object(1).HasOwnSurfaces(), opacity != 256);
        EXPECT_EQ(PagePixel(52, 15), kBlack);
        EXPECT_EQ(PagePixel(20, 8), kBlack);
        EXPECT_EQ(PagePixel(12, 8), kWhite);
        EXPECT_EQ(PagePixel(52, 28), kWhite);
        EXPECT_EQ(PagePixel(55, 15), kWhite);
        // Laid out at the edge of 32 bits, the shadow's edge wraps as the rectangle's arithmetic does.
        constexpr int32_t kLow = std::numeric_limits<int32_t>::min();
        Object(1).SetBounds(QRVRect(kLow, kLow, kLow + 40, kLow + 20));
        EXPECT_EQ(Object(1).GetUpdateRect(),
                  QRVRect(kLow, std::numeric_limits<int32_t>::max() - 2, kLow + 44, kLow + 20));
        Repaint();
    }
}

TEST_F(DrawingTest, AnOpaqueCoverHidesWhatLiesBelowIt) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    AddFill(page, 1, At(0, 0, 200, 100));
    AddFill(page, 2, At(0, 0, 200, 100));
    // A translucent child makes its parent see-through, but an opaque child above it covers it.
    qrvbuild::FolderBuilder& parent = AddFill(page, 6, At(0, 0, 100, 100));
    AddFill(parent, 3, Fields());
    Fields translucent;
    translucent.opacity = 200;
    AddFill(parent, 4, translucent);
    AddFill(parent, 5, Fields());
    Show();
    EXPECT_EQ(Paints()[1], 0) << "covered on the page";
    EXPECT_EQ(Paints()[3], 0) << "covered inside its parent";
    EXPECT_EQ(Paints()[4], 0);
    EXPECT_GT(Paints()[5], 0);
    EXPECT_EQ(PagePixel(50, 50), FillObject::ColourOf(5));
    EXPECT_EQ(PagePixel(150, 50), FillObject::ColourOf(2));
}

TEST_F(DrawingTest, AMoveRepaintsTheOldAndTheNewPlaceOnly) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    AddFill(page, 1, At(0, 0, 200, 100));
    AddFill(page, 2, At(10, 10, 30, 30));
    Fields dragged = At(100, 10, 120, 30);
    dragged.draggable = 1;
    AddFill(page, 3, dragged);
    ObjectApp& app = Show();
    QRVScreenBuffer& buffer = *app.View()->GetScreenBuffer();
    ASSERT_TRUE(buffer.GetDirtyRects().empty());
    Object(2).SetBounds(QRVRect(50, 10, 70, 30));
    EXPECT_EQ(buffer.GetDirtyRects(), (std::vector<QRVRect>{{10, 10, 30, 30}, {50, 10, 70, 30}}));
    Repaint();
    EXPECT_EQ(PagePixel(20, 20), FillObject::ColourOf(1));
    EXPECT_EQ(PagePixel(60, 20), FillObject::ColourOf(2));
    ASSERT_TRUE(Object(3).HasOwnSurfaces());
    Object(3).SetBounds(QRVRect(150, 10, 170, 30));
    EXPECT_EQ(buffer.GetDirtyRects(), (std::vector<QRVRect>{{100, 10, 120, 30}, {150, 10, 170, 30}}));
    Repaint();
    EXPECT_EQ(PagePixel(110, 20), FillObject::ColourOf(1));
    EXPECT_EQ(PagePixel(160, 20), FillObject::ColourOf(3));
}

// What the layout manager asks: a picture stretches unless it is clipped; without one the modes decide.
TEST_F(DrawingTest, TheStretchAnswersComeFromTheModesOrThePicturesPlacement) {
    struct StretchRow {
        uint8_t horizontal, vertical;
        bool keyImage;
        uint8_t drawMode;
        bool fromContent, acrossStretched, downStretched;
    };
    const StretchRow rows[] = {
        {1, 1, false, 1, false, true, true},   {1, 2, false, 1, true, true, false},
        {0, 0, false, 1, false, false, false}, {0, 0, true, 1, false, true, true},
        {1, 1, true, 0, false, false, false},
    };
    qrvbuild::FolderBuilder& page = AddPage(1);
    int32_t number = 0;
    for (const StretchRow& row : rows) {
        Fields fields;
        fields.horizontalMode = row.horizontal;
        fields.verticalMode = row.vertical;
        if (row.keyImage)
            fields.keyImage = {4, 1, 9};
        fields.placement.drawMode = row.drawMode;
        AddFill(page, ++number, fields);
    }
    Show();
    number = 0;
    for (const StretchRow& row : rows) {
        SCOPED_TRACE("object " + std::to_string(number + 1));
        QRVGraphicalObject& object = Object(++number);
        EXPECT_EQ(object.IsHeightFromContent(), row.fromContent);
        EXPECT_EQ(object.IsHorizontallyStretched(), row.acrossStretched);
        EXPECT_EQ(object.IsVerticallyStretched(), row.downStretched);
    }
}

TEST_F(DrawingTest, ChildrenFillTheirParentAndFollowIt) {
    AddFill(AddFill(AddPage(1), 1, At(20, 10, 60, 50)), 2, At(0, 0, 5, 5));
    Show();
    EXPECT_EQ(Object(1).GetBounds(), QRVRect(20, 10, 60, 50)) << "placed at its design rectangle";
    EXPECT_EQ(Object(2).GetBounds(), QRVRect(20, 10, 60, 50));
    Object(1).SetBounds(QRVRect(30, 10, 70, 50));
    EXPECT_EQ(Object(2).GetBounds(), QRVRect(30, 10, 70, 50));
}

// A publication of colour depth 8 brings its own colours; the player hands them out as the application's
// palette, and objects are composed through it.
class PaletteScreenTest : public ObjectTest {
protected:
    PaletteScreenTest() : ObjectTest(8, 8, {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}) {}
};

TEST_F(PaletteScreenTest, ObjectsComposeThroughThePublicationsPalette) {
    Fields translucent = At(0, 0, 50, 50);
    translucent.opacity = 200;
    AddFill(AddPage(1), 1, translucent);
    ObjectApp& app = Show();
    QRVPalette* palette = app.GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetCount(), 6);
    EXPECT_EQ(palette->GetEntries()[2].rgbRed, 255);
    EXPECT_EQ(palette->GetEntries()[2].rgbGreen, 0);
    EXPECT_EQ(PagePixel(25, 25), kRed) << "the blend lands on the palette's red";
    EXPECT_EQ(PagePixel(100, 25), kWhite);
}

TEST_F(DrawingTest, ATrueColourPublicationHasNoPalette) {
    AddPage(1);
    EXPECT_EQ(Show().GetPalette(), nullptr);
}

} // namespace
} // namespace objecttest
