// Objects show and hide with the effects the effect manager makes: on their own surface, ticked by the
// update controller, or run to their end on the view; the show ends with action 21 and the hide with 18.
#include "ObjectTestSupport.h"

namespace objecttest {
namespace {

qrvbuild::GraphicalObjectFields Effects(const char* show, const char* hide, uint8_t onView,
                                        uint32_t version) {
    qrvbuild::GraphicalObjectFields fields;
    fields.showEffect = show;
    fields.hideEffect = hide;
    fields.effectOnView = onView;
    fields.events = {
        {{qrvbuild::BeepAction(version)}, qrvbuild::eventkind::kAutoStart, qrvbuild::FieldWriter()}};
    return fields;
}

class ObjectEffectTest : public ObjectTest {
protected:
    size_t Beeps() { return m_harness.LogLinesOf("beep").size(); }
};

TEST_F(ObjectEffectTest, AFadeOnTheObjectsSurfaceThenABlindOnTheView) {
    const qrvbuild::GraphicalObjectFields fields = Effects("Fade", "Blind", 0, m_builder.Version());
    AddFill(AddPage(1), 1, fields);
    Show();
    QRVGraphicalObject& object = Object(1);
    EXPECT_TRUE(object.IsShowInProgress()) << "the fade runs on the object's surface";
    Run(2000);
    EXPECT_FALSE(object.IsShowInProgress());
    EXPECT_TRUE(object.IsVisible());
    EXPECT_EQ(Beeps(), 1u) << "action 21 ended the show and fired the auto-start event";
    SendCode(1, 13);
    EXPECT_TRUE(object.IsHideInProgress());
    Run(2000);
    EXPECT_FALSE(object.IsVisible()) << "action 18 after the blind";
}

TEST_F(ObjectEffectTest, AnEffectOnTheViewRunsToItsEndInsideTheShow) {
    const qrvbuild::GraphicalObjectFields fields = Effects("Blind", "Blind", 1, m_builder.Version());
    AddFill(AddPage(1), 1, fields);
    const DWORD before = m_harness.Now();
    Show();
    QRVGraphicalObject& object = Object(1);
    EXPECT_GE(m_harness.Now() - before, 400u) << "the blind ran modally on the view";
    EXPECT_TRUE(object.IsVisible());
    EXPECT_FALSE(object.IsShowInProgress());
    SendCode(1, 13);
    Run(100);
    EXPECT_FALSE(object.IsVisible());
}

} // namespace
} // namespace objecttest
