/*
 * Builds a chapter of three text pages and the font and sound files that two of them use. Tags on
 * runs of text are the common thread: one number joins a run to a hot word's event, to a
 * variable's value or to a step of the lit sentence. The first page shows styles inside a frame,
 * the second an input field, a greeting and the lit sentence, and the third is built by
 * AddScrollingText. The family name and the tones' file name must be the same in the page objects
 * and in WriteDemoTextFiles.
 */
#include "qrvdemo/DemoText.h"

#include "qrvdemo/DemoScrollbar.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/SoundWriters.h"
#include "support/builder/TextObjectWriters.h"
#include "support/fonts/RenamedFont.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace qrvdemo {
namespace {

constexpr uint32_t kHotWordTag = 1;
constexpr uint32_t kReferenceTag = 0xFFFFFFFFu; // a negative tag: the run names a variable
// The sentence's words take tags 40 to 47, one each in order, clear of the hot word's tag.
constexpr uint32_t kFirstWordTag = 40;
constexpr const char* kTonesFile = "demo-words.wav";
// The sentence lit word by word, and the tone (Hz) that sounds while each word is lit.
constexpr const char* kSentence[] = {"Each ", "word ", "lights ", "up ", "as ", "its ", "tone ", "sounds."};
// One entry for each word of kSentence, in the same order; with a different count the sound and
// the lit words would not end together.
constexpr double kTones[] = {262, 294, 330, 349, 392, 440, 494, 523};
// Sets both the length of each tone in the wave and the time at which each word's step ends, which
// keeps the two in step.
constexpr int32_t kToneMs = 400;
constexpr uint32_t kToneRate = 22050;

qrvbuild::TextObjectFields TextAt(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    qrvbuild::TextObjectFields fields;
    fields.hotSpot.graphical.left = left, fields.hotSpot.graphical.top = top;
    fields.hotSpot.graphical.right = right, fields.hotSpot.graphical.bottom = bottom;
    // Keeps the window at the height given here, whatever the length of the text.
    fields.hotSpot.graphical.verticalMode = 1;
    return fields;
}

// A line border around the area, in the owner's coordinates.
void AddLineBorder(qrvbuild::FolderBuilder& owner, int32_t number, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, uint32_t colour) {
    // The coordinates are used as they come, so the caller has to know which system the owner's
    // children use.
    qrvbuild::BorderFields border;
    border.graphical.left = left, border.graphical.top = top;
    border.graphical.right = right, border.graphical.bottom = bottom;
    border.kind = 1; // a line
    border.width = 3;
    border.colour1 = colour;
    qrvbuild::AddBorder(owner, number, border);
}

qrvbuild::RtfRun Run(const std::string& text, int32_t size = 11) {
    return qrvbuild::RtfRun(text, "Arial", size);
}

// A frame with a pale panel and a border; in it the heading in the demo's own font, a paragraph of bold,
// colour and shadow, a justified paragraph, two bullets, a tabbed line, and the hot word.
void AddStyledPage(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page) {
    qrvbuild::HotSpotFields frameFields;
    frameFields.graphical.left = 20, frameFields.graphical.top = 16;
    frameFields.graphical.right = 380, frameFields.graphical.bottom = 284;
    frameFields.graphical.verticalMode = 1;
    qrvbuild::FolderBuilder& frame = qrvbuild::AddFrame(page, 1, frameFields);
    qrvbuild::BackgroundFields panel;
    // Objects in the frame are placed from its corner: the frame is 380 - 20 = 360 wide and 284 -
    // 16 = 268 high, so those are the right and bottom edges of the panel and of the border.
    panel.graphical.right = 360, panel.graphical.bottom = 268;
    panel.kind = 1;
    panel.colour = 0x00FAF8F4;
    qrvbuild::AddBackground(frame, 2, panel);
    AddLineBorder(frame, 3, 0, 0, 360, 268, 0x00603010);
    // Inside the frame's coordinates, clear of its border.
    qrvbuild::TextObjectFields fields = TextAt(8, 6, 352, 262);
    qrvbuild::RtfParagraph heading;
    heading.alignment = 2;
    heading.lineSpacing = 520; // room for the larger font
    // "Demo Heading" is the family name that WriteDemoTextFiles gives to demofont.ttf; the two
    // must match for the heading to find its font.
    qrvbuild::RtfRun title("Styled text", "Demo Heading", 20, true);
    title.colour = 0x00803000;
    heading.runs = {title};
    qrvbuild::RtfParagraph styles;
    qrvbuild::RtfRun bold = Run("Bold");
    bold.bold = true;
    qrvbuild::RtfRun red = Run("red");
    // Colours here are 0x00bbggrr, so the low byte is the red one.
    red.colour = 0x000000C0;
    qrvbuild::RtfRun shadow = Run("shadowed");
    // The shadow is given as a colour of its own, here a light grey, separate from the colour of
    // the letters.
    shadow.shadow = 0x00A0A0A0;
    styles.runs = {Run("Runs can be "), bold, Run(", "), red, Run(" or "), shadow, Run(".")};
    qrvbuild::RtfParagraph justified;
    justified.alignment = 3;
    justified.runs = {Run("A justified paragraph spreads its words so that every line but the last reaches "
                          "both edges of the text, inside its frame.")};
    qrvbuild::RtfParagraph bullet1, bullet2;
    bullet1.bullet = bullet2.bullet = true;
    bullet1.leftIndent = bullet2.leftIndent = bullet1.firstIndent = bullet2.firstIndent = 360;
    bullet1.runs = {Run("bullets and indents")};
    // Two tabs in the text, one for each of the two stops below.
    bullet2.runs = {Run("tab stops:\tleft\tand more")};
    bullet2.tabStops = {{0, 2400}, {0, 3600}};
    qrvbuild::RtfParagraph link;
    qrvbuild::RtfRun hot = Run("next page", 12);
    hot.underline = true;
    // The tag is what ties this run to the link record below; the underline is only its look.
    hot.tagIds = {kHotWordTag};
    link.runs = {Run("Go on to the ", 12), hot, Run(".", 12)};
    fields.rtf = qrvbuild::RtfDocument({heading, styles, justified, bullet1, bullet2, link});
    qrvbuild::LinkFields hotWord;
    hotWord.tagId = kHotWordTag;
    // Trigger and action are filled in before the event is added, and the event before the link
    // is, because push_back stores a copy and later changes would not reach it.
    qrvbuild::ObjectEvent release;
    release.trigger = qrvbuild::MouseTriggerRecord(2); // left up on the word
    release.actions.push_back(qrvbuild::GotoPageAction({0, 0, 8}, builder.Version()));
    hotWord.events.push_back(release);
    fields.links.push_back(hotWord);
    qrvbuild::AddTextObject(frame, 4, fields);
}

// A sentence that starts its tones when it shows and lights each word while the word's tone sounds.
void AddLitSentence(qrvbuild::FolderBuilder& page, int32_t textNumber, int32_t soundNumber) {
    // No start flag is set on the sound, since it is the sentence that starts it.
    qrvbuild::SoundObjectFields tones;
    tones.resource.path = kTonesFile;
    qrvbuild::AddSoundObject(page, qrvbuild::kWaveKind, soundNumber, tones);
    qrvbuild::TextObjectFields sentence = TextAt(40, 200, 380, 236);
    qrvbuild::RtfParagraph line;
    line.lineSpacing = 288;
    // Builds three lists in parallel: the run, its tag and the end time of its step. For "lights "
    // (i = 2) the tag is 42 and the step ends at 1200 ms; the last word ends at 3200 ms.
    for (uint32_t i = 0; i < std::size(kSentence); ++i) {
        qrvbuild::RtfRun word = Run(kSentence[i], 12);
        word.tagIds = {kFirstWordTag + i};
        line.runs.push_back(word);
        sentence.stepTags.push_back(kFirstWordTag + i);
        sentence.stepEndTimes.push_back(int32_t(i + 1) * kToneMs);
    }
    sentence.rtf = qrvbuild::RtfDocument({line});
    sentence.highlightStyle.mask = 0x80;
    sentence.highlightStyle.colour = 0x000060E0; // orange, 0x00bbggrr
    sentence.textFlags = 0x1 | 0x4;              // the tones start when the sentence shows
    // Refers to the sound object added above, so kind and number have to be the same in both
    // places.
    sentence.sound = {qrvbuild::kSoundCategory, qrvbuild::kWaveKind, soundNumber};
    qrvbuild::AddTextObject(page, textNumber, sentence);
}

// One tone a word, 16-bit mono, each fading in and out over 10 ms so that the steps do not click.
std::vector<uint8_t> SentenceTones() {
    // 8820 samples a tone and 220 a fade, which makes eight tones 3.2 s long, the end time of the
    // last word's step.
    const uint32_t perTone = kToneRate * kToneMs / 1000, fade = kToneRate / 100;
    std::vector<uint8_t> bytes;
    for (const double hz : kTones)
        for (uint32_t i = 0; i < perTone; ++i) {
            // The smallest of the three wins: sample 0 is silent, sample 110 is at half strength,
            // the middle is at full strength, and the last sample is down to 1/220.
            const double edge = std::min({1.0, double(i) / fade, double(perTone - i) / fade});
            const double value = 8000.0 * edge * std::sin(2.0 * std::numbers::pi * hz * i / kToneRate);
            const auto sample = static_cast<int16_t>(std::lround(value));
            // Low byte first, as 16-bit samples are stored in a wave file.
            bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
            bytes.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
        }
    return bytes;
}

// A one-line field for NAME that stores every change, and a greeting that shows it.
void AddFieldPage(qrvbuild::FolderBuilder& page) {
    qrvbuild::TextObjectFields label = TextAt(40, 40, 360, 70);
    label.rtf =
        qrvbuild::RtfDocument({qrvbuild::RtfParagraph{0, 288, 0, 0, 0, {}, false, {Run("Your name:", 12)}}});
    qrvbuild::AddTextObject(page, 1, label);
    qrvbuild::TextObjectFields field = TextAt(40, 70, 360, 100);
    field.rtf = qrvbuild::RtfDocument({qrvbuild::RtfParagraph{0, 288, 0, 0, 0, {}, false, {Run("", 12)}}});
    // What is typed takes the default style.
    field.defaultStyle.mask |= 0x20 | 0x40;
    // The same face and size as the empty run above, so that typed text looks like the rest of the
    // page.
    field.defaultStyle.face = "Arial";
    field.defaultStyle.size = 12;
    field.inputFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x80;
    field.variable = "NAME";
    field.maxLength = 24;
    qrvbuild::FolderBuilder& input = qrvbuild::AddTextObject(page, 2, field);
    // The border belongs to the field's folder but repeats the field's own rectangle, because here
    // the coordinates are still the page's, unlike those inside a frame.
    AddLineBorder(input, 3, 40, 70, 360, 100, 0x00404040);
    qrvbuild::TextObjectFields greeting = TextAt(40, 130, 360, 170);
    // The name in the brackets is that of the variable the field stores into; the reference tag
    // set below marks the run as a variable rather than plain words.
    qrvbuild::RtfRun reference = Run("[NAME]", 16);
    reference.bold = true;
    reference.colour = 0x00006000;
    reference.tagIds = {kReferenceTag};
    greeting.rtf = qrvbuild::RtfDocument(
        {qrvbuild::RtfParagraph{0, 288, 0, 0, 0, {}, false, {Run("Hello, ", 16), reference, Run("!", 16)}}});
    qrvbuild::AddTextObject(page, 4, greeting);
    // Numbers 1 to 4 are taken by the objects above.
    AddLitSentence(page, 5, 6);
}

} // namespace

DemoChapter DemoTextChapter() {
    DemoChapter chapter{9, {30, 31, 32}, false, "Text", 5000};
    chapter.pageColours = {0x00F0F0E8, 0x00E8F0F0, 0x00F0E8F0};
    chapter.addPageObjects = [](qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page,
                                size_t index) {
        // The index follows the order of the chapter's page list: 0 is page 30, 1 is page 31 and 2
        // is page 32. Another index adds nothing.
        if (index == 0)
            AddStyledPage(builder, page);
        else if (index == 1)
            AddFieldPage(page);
        else if (index == 2)
            AddScrollingText(builder, page);
    };
    return chapter;
}

bool WriteDemoTextFiles(const std::string& directory) {
    // Needs the DejaVu fonts installed at this path. If the file cannot be opened the string stays
    // empty, and the function returns false before it has written anything.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    // Both names are twelve characters long, so one can take the other's place without changing
    // the length of the font file.
    RenameFontFamily(bytes, "DejaVu Serif", "Demo Heading");
    // The directory must already exist, as opening a file stream does not create it.
    std::ofstream font(directory + "/demofont.ttf", std::ios::binary);
    font << bytes;
    // SentenceTones returns bare samples; the rate, 16 bits and one channel given here describe
    // them and must change along with it.
    const std::vector<uint8_t> wave = qrvbuild::WaveFileBytes(kToneRate, 16, 1, SentenceTones());
    std::ofstream tones(directory + "/" + kTonesFile, std::ios::binary);
    tones.write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    return font && tones;
}

} // namespace qrvdemo
