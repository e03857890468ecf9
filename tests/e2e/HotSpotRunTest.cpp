// Hot spots in a whole run, driven by scripted input: clicks, double-clicks and right-clicks with Ctrl
// and Shift held fire their events, a held button repeats on the clock until it is let go (also outside
// the window), and the pointer's cursor changes over a hot spot and while it is pressed.
#include "e2e/E2EPublication.h"

#include "support/builder/ObjectWriters.h"

#include <gtest/gtest.h>

namespace {

using e2e::ColouredPage;
using e2e::PageCode;

constexpr uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00;
// The version the end-to-end publications are written in; actions carry their extra field.
constexpr uint32_t kFileVersion = 0x04000003;
// The page of 200 x 100 lies centred in the 640 x 480 client area of the main window, whose top-left is at
// (192, 153) on the screen: the page's top-left is at (412, 343).
constexpr int kPageX = 412, kPageY = 343;
// Screen points inside the hot spot over the page's (0, 0, 100, 100), outside it on the page, and outside
// the window.
const std::string kInside = std::to_string(kPageX + 50) + " " + std::to_string(kPageY + 50);
const std::string kBeside = std::to_string(kPageX + 150) + " " + std::to_string(kPageY + 50);
const std::string kOffWindow = "5 5";

qrvbuild::ObjectEvent Beeps(uint16_t mouseCode) {
    return {{qrvbuild::BeepAction(kFileVersion)},
            qrvbuild::eventkind::kMouse,
            qrvbuild::MouseTriggerRecord(mouseCode)};
}

e2e::Page PageWithHotSpot(uint32_t colour, const qrvbuild::HotSpotFields& hotSpot) {
    e2e::Page page = ColouredPage(1, colour);
    page.objects = [hotSpot](qrvbuild::FolderBuilder& folder) {
        qrvbuild::AddSimpleHotSpot(folder, 1, hotSpot);
    };
    return page;
}

class HotSpotRunTest : public e2e::PlayerTest {
protected:
    void PlayPage(const e2e::Page& first, const std::string& script) {
        e2e::Publication publication;
        publication.chapters = {{1, false, "Hot spots", {first, ColouredPage(2, kGreen)}}};
        Play(publication, script);
        ASSERT_EQ(m_Run.exitStatus, 0);
    }
    std::vector<long> BeepTimes() { return e2e::TimesOf(m_Run, "beep"); }
};

TEST_F(HotSpotRunTest, ClicksWithModifiersFireTheirEventsAndALeftClickTurnsThePage) {
    qrvbuild::HotSpotFields hotSpot;
    hotSpot.graphical.events = {Beeps(0x11), // left down with Ctrl
                                Beeps(5),    // right button up
                                Beeps(0x43), // left double-click with Shift
                                {{qrvbuild::GotoPageAction(PageCode(2), kFileVersion)},
                                 qrvbuild::eventkind::kMouse,
                                 qrvbuild::MouseTriggerRecord(2)}};
    const std::string script = "200 move " + kInside + "\n300 keydown CONTROL\n400 click " + kInside +
                               "\n500 keyup CONTROL\n600 rclick " + kInside +
                               "\n800 keydown SHIFT\n900 dblclick " + kInside +
                               "\n1000 keyup SHIFT\n1100 shot " + ShotPath("before.png") + "\n1800 click " +
                               kInside + "\n2100 shot " + ShotPath("after.png") + "\n2200 end\n";
    PlayPage(PageWithHotSpot(kRed, hotSpot), script);
    const std::vector<long> beeps = BeepTimes();
    ASSERT_EQ(beeps.size(), 3u) << "Ctrl-click, right-click and Shift-double-click; the held keys change "
                                   "the left releases' codes, so none of them turns the page";
    EXPECT_LT(beeps[0], 600);
    EXPECT_GE(beeps[1], 600);
    EXPECT_GE(beeps[2], 900);
    EXPECT_EQ(e2e::ShotPixel(ShotPath("before.png"), 2, 2), kRed);
    EXPECT_EQ(e2e::ShotPixel(ShotPath("after.png"), 2, 2), kGreen);
}

// The repeat posts itself 400 ms after the press and then every 100 ms; each falls due on the 55 ms grid
// and is delivered at the next tick.
TEST_F(HotSpotRunTest, AHeldButtonRepeatsUntilItIsReleasedInsideOrOutsideTheWindow) {
    qrvbuild::HotSpotFields hotSpot;
    hotSpot.autoRepeat = 1;
    hotSpot.graphical.events = {Beeps(1)};
    const std::string script = "200 move " + kInside + "\n300 down " + kInside + "\n1300 up " + kInside +
                               "\n2000 down " + kInside + "\n2600 up " + kOffWindow + "\n4000 end\n";
    PlayPage(PageWithHotSpot(kRed, hotSpot), script);
    const std::vector<long> beeps = BeepTimes();
    std::vector<long> first, second;
    for (long t : beeps)
        (t < 2000 ? first : second).push_back(t);
    ASSERT_GE(first.size(), 6u);
    EXPECT_LT(first[0], 400) << "the press itself";
    EXPECT_GE(first[1], 300 + 400 - 55);
    EXPECT_LT(first[1], 300 + 400 + 100);
    for (size_t i = 2; i < first.size(); ++i) {
        EXPECT_GE(first[i] - first[i - 1], 45) << i;
        EXPECT_LE(first[i] - first[i - 1], 155) << i;
    }
    EXPECT_LT(first.back(), 1300 + 100) << "no repeat after the release";
    ASSERT_GE(second.size(), 3u);
    EXPECT_LT(second.back(), 2600 + 200) << "a release outside the window stops the repeat too";
}

TEST_F(HotSpotRunTest, TheCursorChangesOverTheHotSpotAndWhileItIsPressed) {
    qrvbuild::HotSpotFields hotSpot;
    hotSpot.cursor = {"%7F89", -1, 1};
    hotSpot.pressedCursor = {"%7F03", -1, 1};
    const std::string script = "200 move " + kBeside + "\n300 move " + kInside + "\n400 down " + kInside +
                               "\n500 up " + kInside + "\n700 end\n";
    PlayPage(PageWithHotSpot(kRed, hotSpot), script);
    std::vector<std::string> cursors;
    for (const std::string& line : e2e::LinesOf(m_Run, "cursor")) {
        const size_t at = line.find("\"id\":");
        const long t = std::stol(line.substr(line.find("\"t\":") + 4));
        if (t >= 300 && t < 700 && at != std::string::npos)
            cursors.push_back(line.substr(at + 5, line.find(',', at) - at - 5));
    }
    EXPECT_EQ(cursors, (std::vector<std::string>{"32649", "32515", "32649"}));
}

} // namespace
