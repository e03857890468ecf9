// The button: the constructed record's face, bevel and outline, pixel by pixel, up and pressed, and the
// states the pointer gives it.
#include "ObjectTestSupport.h"

#include "objects/QRVButton.h"

namespace objecttest {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kGrey = RGB(192, 192, 192);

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

} // namespace
} // namespace objecttest
