// Text objects in a whole run, driven by scripted input: a click into an input field, typing that a
// greeting's variable reference shows at once, and a hot word clicked to the next page.
#include "e2e/E2EPublication.h"

#include "support/builder/TextObjectWriters.h"

#include <gtest/gtest.h>

namespace {

// The page of 300 x 100 lies centred in the main window: its top-left on the screen, and in a shot of the
// window's client area (which has a border of one pixel).
constexpr int kScreenX = 362, kScreenY = 343;
constexpr int kShotX = 171, kShotY = 191;
constexpr uint32_t kGreen = 0x006000; // 0x00bbggrr
constexpr uint32_t kNextPageColour = 0x00408040;

qrvbuild::TextObjectFields TextAt(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  std::vector<qrvbuild::RtfRun> runs) {
    qrvbuild::TextObjectFields fields;
    fields.hotSpot.graphical.left = left, fields.hotSpot.graphical.top = top;
    fields.hotSpot.graphical.right = right, fields.hotSpot.graphical.bottom = bottom;
    fields.hotSpot.graphical.verticalMode = 1;
    qrvbuild::RtfParagraph paragraph;
    paragraph.runs = std::move(runs);
    fields.rtf = qrvbuild::RtfDocument({paragraph});
    return fields;
}

std::string At(int x, int y) {
    return std::to_string(kScreenX + x) + " " + std::to_string(kScreenY + y);
}

using TextRunTest = e2e::PlayerTest;

TEST_F(TextRunTest, TypingIntoAFieldShowsInTheGreetingAndAHotWordGoesToTheNextPage) {
    e2e::Page page = e2e::ColouredPage(1, 0x00FFFFFF);
    page.right = 300;
    page.objects = [](qrvbuild::FolderBuilder& folder) {
        qrvbuild::TextObjectFields field = TextAt(10, 10, 290, 35, {qrvbuild::RtfRun("")});
        field.inputFlags = 0x1 | 0xE | 0x80;
        field.variable = "NAME";
        qrvbuild::AddTextObject(folder, 1, field);
        qrvbuild::RtfRun reference("[name]", "Arial", 14, true);
        reference.colour = kGreen;
        reference.tagIds = {0xFFFFFFFFu};
        qrvbuild::AddTextObject(folder, 2, TextAt(10, 40, 290, 65, {qrvbuild::RtfRun("Hello, "), reference}));
        qrvbuild::RtfRun hot("next");
        hot.tagIds = {1};
        qrvbuild::TextObjectFields link = TextAt(10, 70, 290, 95, {hot});
        qrvbuild::LinkFields next;
        next.tagId = 1;
        qrvbuild::ObjectEvent release;
        release.trigger = qrvbuild::MouseTriggerRecord(2);
        release.actions.push_back(e2e::Goto(e2e::PageCode(2), 0));
        next.events.push_back(release);
        link.links.push_back(next);
        qrvbuild::AddTextObject(folder, 3, link);
    };
    e2e::Page second = e2e::ColouredPage(2, kNextPageColour);
    second.right = 300;
    e2e::Publication publication;
    publication.chapters = {{1, false, "Text", {page, second}}};
    Play(publication, "300 click " + At(100, 20) + "\n400 type Ada\n700 shot " + ShotPath("typed.png") +
                          "\n800 click " + At(20, 82) + "\n1200 shot " + ShotPath("next.png") +
                          "\n1300 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    bool greeted = false;
    for (int y = 42; y < 64 && !greeted; ++y)
        for (int x = 60; x < 200 && !greeted; ++x)
            greeted = e2e::ShotPixel(ShotPath("typed.png"), kShotX + x, kShotY + y) == kGreen;
    EXPECT_TRUE(greeted) << "the typed name shows in the greeting";
    // The next page's colour shows in the margin around it.
    EXPECT_EQ(e2e::ShotPixel(ShotPath("next.png"), kShotX - 20, kShotY + 50), kNextPageColour);
}

} // namespace
