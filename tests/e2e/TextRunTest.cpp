// Text objects in a whole run, driven by scripted input: a click into an input field, typing that a
// greeting's variable reference shows at once, a hot word clicked to the next page, and words highlighted
// one after the other while a wave plays.
#include "e2e/E2EPublication.h"

#include "support/builder/SoundWriters.h"
#include "support/builder/TextObjectWriters.h"

#include <gtest/gtest.h>

#include <fstream>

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
    const e2e::Shot typed(ShotPath("typed.png"));
    bool greeted = false;
    for (int y = 42; y < 64 && !greeted; ++y)
        for (int x = 60; x < 200 && !greeted; ++x)
            greeted = typed.Pixel(kShotX + x, kShotY + y) == kGreen;
    EXPECT_TRUE(greeted) << "the typed name shows in the greeting";
    // The next page's colour shows in the margin around it.
    EXPECT_EQ(e2e::ShotPixel(ShotPath("next.png"), kShotX - 20, kShotY + 50), kNextPageColour);
}

// Three words on lines of their own, each lit for one second of a wave that the text starts when shown.
// With the wave missing nothing starts, and nothing is lit.
TEST_F(TextRunTest, WordsAreHighlightedOneAfterTheOtherAsTheWavePlays) {
    constexpr uint32_t kLit = 0x006464FF; // the highlight colour, 0x00bbggrr
    const std::vector<uint8_t> wave =
        qrvbuild::WaveFileBytes(11025, 8, 1, std::vector<uint8_t>(11025 * 4, 0x90));
    std::ofstream(ShotPath("words.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    auto pageWith = [](int32_t number, const std::string& file, uint32_t colour) {
        e2e::Page page = e2e::ColouredPage(number, colour);
        page.right = 300;
        page.objects = [file](qrvbuild::FolderBuilder& folder) {
            qrvbuild::SoundObjectFields sound;
            sound.resource.path = file;
            qrvbuild::AddSoundObject(folder, qrvbuild::kWaveKind, 1, sound);
            std::vector<qrvbuild::RtfParagraph> lines;
            const char* words[] = {"One", "two", "three"};
            for (uint32_t i = 0; i < 3; ++i) {
                qrvbuild::RtfRun word(words[i], "Arial", 14);
                word.tagIds = {20 + i};
                qrvbuild::RtfParagraph line;
                line.runs = {word};
                lines.push_back(line);
            }
            qrvbuild::TextObjectFields text = TextAt(10, 5, 290, 95, {});
            text.rtf = qrvbuild::RtfDocument(lines);
            text.textFlags = 0x1 | 0x4; // the sound starts when the text shows
            text.stepTags = {20, 21, 22};
            text.stepEndTimes = {1000, 2000, 3000};
            text.sound = {qrvbuild::kSoundCategory, qrvbuild::kWaveKind, 1};
            qrvbuild::AddTextObject(folder, 2, text);
        };
        return page;
    };
    e2e::Page first = pageWith(1, "words.wav", 0x00FFFFFF);
    first.autoAdvanceMs = 4500;
    first.autoAdvanceTarget = {0, 4, 2};
    e2e::Publication publication;
    publication.chapters = {{1, false, "Text", {first, pageWith(2, "missing.wav", kNextPageColour)}}};
    std::string script;
    for (int second = 0; second < 4; ++second)
        script += std::to_string(500 + 1000 * second) + " shot " +
                  ShotPath("lit-" + std::to_string(second) + ".png") + "\n";
    script += "5500 shot " + ShotPath("missing.png") + "\n5600 end\n";
    Play(publication, script);
    ASSERT_EQ(m_Run.exitStatus, 0);
    // The rows of the text holding lit pixels in a shot: first and last, or -1 for none.
    auto litRows = [&](const std::string& name) {
        const e2e::Shot shot(ShotPath(name));
        std::pair<int, int> rows{-1, -1};
        for (int y = 5; y < 95; ++y)
            for (int x = 10; x < 290; ++x)
                if (shot.Pixel(kShotX + x, kShotY + y) == kLit) {
                    rows = {rows.first < 0 ? y : rows.first, y};
                    break;
                }
        return rows;
    };
    const auto one = litRows("lit-0.png"), two = litRows("lit-1.png"), three = litRows("lit-2.png");
    ASSERT_GE(one.first, 0) << "the first word is lit as the wave begins";
    ASSERT_GE(two.first, 0);
    ASSERT_GE(three.first, 0);
    EXPECT_GT(two.first, one.second) << "then only the second word, on the line below";
    EXPECT_GT(three.first, two.second) << "then only the third";
    EXPECT_EQ(litRows("lit-3.png").first, -1) << "the last step's end clears the highlight";
    EXPECT_EQ(e2e::ShotPixel(ShotPath("missing.png"), kShotX - 20, kShotY + 50), kNextPageColour);
    EXPECT_EQ(litRows("missing.png").first, -1) << "a sound that never starts lights nothing";
}

} // namespace
