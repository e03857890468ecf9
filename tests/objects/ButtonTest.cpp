// The button: the constructed record's face, bevel and outline, pixel by pixel, up and pressed, and the
// states the pointer gives it.
#include "ObjectTestSupport.h"

#include "events/QRVNoticeActions.h"
#include "objects/QRVButton.h"
#include "support/builder/EventRecords.h"
#include "support/builder/ResourceWriters.h"
#include "support/pictures/PictureWriters.h"

#include <fstream>

namespace objecttest {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kGrey = RGB(192, 192, 192);
// The pointer's left-button press.
constexpr uint32_t kLeftDownCode = 2;

class ButtonTest : public ObjectTest {
protected:
    QRVButton& ShowButton() {
        qrvbuild::ButtonFields fields;
        fields.hotSpot.graphical.left = 10, fields.hotSpot.graphical.top = 10;
        fields.hotSpot.graphical.right = 50, fields.hotSpot.graphical.bottom = 40;
        qrvbuild::AddButton(AddPage(1), 1, fields);
        Show();
        return Object<QRVButton>(1);
    }
};

struct PixelRow {
    int32_t x, y;
    COLORREF up, down;
};

TEST_F(ButtonTest, TheConstructedButtonIsAGreyBevelledFaceThatSwapsItsEdgesWhenPressed) {
    QRVButton& button = ShowButton();
    EXPECT_EQ(button.GetState(), QRVButton::kUp);
    const PixelRow rows[] = {
        {10, 25, kBlack, kBlack},  // outline
        {49, 39, kBlack, kBlack},  // outline's far corner
        {11, 25, kWhite, kBlack},  // left bevel, two pixels
        {12, 25, kWhite, kBlack},
        {13, 25, kGrey, kGrey},    // face
        {30, 11, kWhite, kBlack},  // top bevel
        {30, 12, kWhite, kBlack},
        {48, 25, kBlack, kWhite},  // right bevel
        {47, 25, kBlack, kWhite},
        {30, 38, kBlack, kWhite},  // bottom bevel
        {30, 37, kBlack, kWhite},
        {46, 36, kGrey, kGrey},
        {9, 25, kWhite, kWhite},   // the page outside
        {50, 25, kWhite, kWhite},
    };
    for (const PixelRow& row : rows)
        EXPECT_EQ(PagePixel(row.x, row.y), row.up) << "up " << row.x << "," << row.y;
    button.FireLeftDown(0);
    EXPECT_EQ(button.GetState(), QRVButton::kDown);
    Repaint();
    for (const PixelRow& row : rows)
        EXPECT_EQ(PagePixel(row.x, row.y), row.down) << "down " << row.x << "," << row.y;
}

TEST_F(ButtonTest, ThePointerMovesTheStateAndAStateOutsideTheThreeTakesNoActions) {
    QRVButton& button = ShowButton();
    button.FireMouseEnter(0);
    EXPECT_EQ(button.GetState(), QRVButton::kOverState);
    button.FireLeftDown(0);
    EXPECT_EQ(button.GetState(), QRVButton::kDown);
    button.FireLeftUp(0);
    EXPECT_EQ(button.GetState(), QRVButton::kOverState);
    button.FireMouseLeave(0);
    EXPECT_EQ(button.GetState(), QRVButton::kUp);
    EXPECT_TRUE(button.HitTest(10, 10));
    EXPECT_FALSE(button.HitTest(50, 25));
    button.SetState(0);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_FALSE(SendCode(1, QRVGraphicalObject::kHideNowAction));
    EXPECT_TRUE(button.IsVisible()) << "the hide was not taken";
}

// A 20 x 10 picture of one colour (0xRRGGBB), its left half magenta when keyed.
void WriteStatePicture(const std::filesystem::path& path, uint32_t rgb, bool keyedLeft) {
    BmpPicture bmp;
    bmp.width = 20;
    bmp.height = 10;
    bmp.pixels.assign(size_t{60} * 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint32_t c = keyedLeft && x < 10 ? 0xFF00FF : rgb;
            uint8_t* pixel = bmp.pixels.data() + 60 * y + 3 * x;
            pixel[0] = uint8_t(c), pixel[1] = uint8_t(c >> 8), pixel[2] = uint8_t(c >> 16);
        }
    const std::vector<uint8_t> bytes = WriteBmp(bmp);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Up and pressed pictures without one for the pointer over it, keyed with magenta and hit by the up
// picture: the up picture serves while the pointer is over it, and a press on a transparent pixel is left
// to what lies below.
TEST_F(ButtonTest, StatePicturesStandInForOneAnotherAndTransparentPixelsLetClicksThrough) {
    WriteStatePicture(m_directory / "up.bmp", 0xFF0000, true);
    WriteStatePicture(m_directory / "down.bmp", 0x0000FF, true);
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::GraphicalObjectFields below;
    below.left = 0, below.top = 0, below.right = 100, below.bottom = 50;
    AddFill(page, 2, below);
    qrvbuild::ButtonFields fields;
    fields.flags = QRVButton::kStatePictures | QRVButton::kHitByPicture;
    fields.hotSpot.passFlags = 0; // a press it gets, it takes
    qrvbuild::GraphicalObjectFields& graphical = fields.hotSpot.graphical;
    graphical.left = 10, graphical.top = 10, graphical.right = 30, graphical.bottom = 20;
    graphical.placement.drawMode = 0;
    graphical.placement.transparency = 1;
    graphical.placement.keyColour = 0xFF00FF;
    fields.up = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 1};
    fields.down = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 2};
    fields.over = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 3};
    qrvbuild::FolderBuilder& folder = qrvbuild::AddButton(page, 1, fields);
    qrvbuild::AddExternalResourceObject(folder, 1, {"up.bmp", 1, 2});
    qrvbuild::AddExternalResourceObject(folder, 2, {"down.bmp", 1, 2});
    qrvbuild::AddExternalResourceObject(folder, 3, {"missing.bmp", 1, 2});
    Show();
    QRVButton& button = Object<QRVButton>(1);
    constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
    const COLORREF belowColour = FillObject::ColourOf(2);
    EXPECT_EQ(PagePixel(25, 15), kRed);
    EXPECT_EQ(PagePixel(15, 15), belowColour) << "the key colour shows what lies below";
    button.FireMouseEnter(0);
    Repaint();
    EXPECT_EQ(button.GetState(), QRVButton::kOverState);
    EXPECT_EQ(PagePixel(25, 15), kRed) << "no picture for the pointer: the up picture";
    button.FireLeftDown(0);
    Repaint();
    EXPECT_EQ(PagePixel(25, 15), kBlue);
    EXPECT_EQ(PagePixel(15, 15), belowColour);
    button.FireLeftUp(0);
    button.FireMouseLeave(0);
    EXPECT_TRUE(button.HitTest(25, 15));
    EXPECT_FALSE(button.HitTest(15, 15)) << "a transparent pixel of the up picture";
    EXPECT_FALSE(Pointer(1, kLeftDownCode, 15, 15)) << "left to the object below";
    EXPECT_TRUE(Pointer(1, kLeftDownCode, 25, 15));
}

// A key that one of its events answers holds the button down until that key comes up: its edges swap
// and its picture is drawn two pixels further right and down. Other keys neither press nor release it.
TEST_F(ButtonTest, AnAnsweredKeyHoldsTheButtonPressedUntilReleased) {
    qrvbuild::ButtonFields fields;
    fields.hotSpot.graphical.left = 10, fields.hotSpot.graphical.top = 10;
    fields.hotSpot.graphical.right = 50, fields.hotSpot.graphical.bottom = 40;
    fields.hotSpot.graphical.events = {{{qrvbuild::BeepAction(m_builder.Version())},
                                        qrvbuild::eventkind::kKeyboard,
                                        qrvbuild::KeyboardTriggerRecord('A')}};
    // A face with a 20 x 10 picture at its top left corner.
    WriteStatePicture(m_directory / "up.bmp", 0xFF0000, false);
    fields.flags = 0x11 | QRVButton::kStatePictures;
    fields.hotSpot.graphical.placement.drawMode = 0;
    fields.up = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 1};
    qrvbuild::FolderBuilder& folder = qrvbuild::AddButton(AddPage(1), 1, fields);
    qrvbuild::AddExternalResourceObject(folder, 1, {"up.bmp", 1, 2});
    ObjectApp& app = Show();
    QRVButton& button = Object<QRVButton>(1);
    constexpr COLORREF kRed = RGB(255, 0, 0);
    auto key = [&](uint32_t code, uint32_t key) {
        app.View()->DispatchKeyAction(code, key, 0);
        Repaint();
    };
    struct Probe {
        int32_t x, y;
        COLORREF up, down;
    };
    const Probe probes[] = {
        {11, 25, kWhite, kBlack}, // left bevel
        {48, 25, kBlack, kWhite}, // right bevel
        {10, 10, kRed, kBlack},   // the picture's corner, moved away from the outline
        {11, 11, kRed, kBlack},   // ... and the bevel
        {12, 12, kRed, kRed},     // still under the picture
        {30, 20, kGrey, kRed},    // its far corner moved onto the face
        {31, 21, kGrey, kRed},    // ... two pixels on
        {32, 22, kGrey, kGrey},   // beyond it
    };
    auto expectState = [&](bool down, const char* when) {
        EXPECT_EQ(button.GetState(), down ? QRVButton::kDown : QRVButton::kUp) << when;
        for (const Probe& probe : probes)
            EXPECT_EQ(PagePixel(probe.x, probe.y), down ? probe.down : probe.up)
                << when << " " << probe.x << "," << probe.y;
    };
    expectState(false, "at first");
    key(QRVKeyboardObjectAction::kKeyDown, 'B');
    expectState(false, "a key without an event");
    key(QRVKeyboardObjectAction::kKeyDown, 'A');
    expectState(true, "the answered key");
    app.Tick();
    EXPECT_EQ(m_harness.LogLinesOf("beep").size(), 1u) << "the key's event ran";
    key(QRVKeyboardObjectAction::kKeyUp, 'B');
    expectState(true, "another key released");
    key(QRVKeyboardObjectAction::kKeyUp, 'A');
    expectState(false, "the key released");
}

} // namespace
} // namespace objecttest
