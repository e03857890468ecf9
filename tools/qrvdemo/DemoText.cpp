#include "qrvdemo/DemoText.h"

#include "qrvdemo/DemoScrollbar.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/TextObjectWriters.h"
#include "support/fonts/RenamedFont.h"

#include <fstream>
#include <iterator>

namespace qrvdemo {
namespace {

constexpr uint32_t kHotWordTag = 1;
constexpr uint32_t kReferenceTag = 0xFFFFFFFFu; // a negative tag: the run names a variable

qrvbuild::TextObjectFields TextAt(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    qrvbuild::TextObjectFields fields;
    fields.hotSpot.graphical.left = left, fields.hotSpot.graphical.top = top;
    fields.hotSpot.graphical.right = right, fields.hotSpot.graphical.bottom = bottom;
    fields.hotSpot.graphical.verticalMode = 1;
    return fields;
}

void AddFrameBorder(qrvbuild::FolderBuilder& text, int32_t number, const qrvbuild::TextObjectFields& at,
                    uint32_t colour) {
    qrvbuild::BorderFields border;
    border.graphical.left = at.hotSpot.graphical.left, border.graphical.top = at.hotSpot.graphical.top;
    border.graphical.right = at.hotSpot.graphical.right,
    border.graphical.bottom = at.hotSpot.graphical.bottom;
    border.kind = 1; // a line
    border.width = 3;
    border.colour1 = colour;
    qrvbuild::AddBorder(text, number, border);
}

qrvbuild::RtfRun Run(const std::string& text, int32_t size = 11) {
    return qrvbuild::RtfRun(text, "Arial", size);
}

// The heading in the demo's own font, a paragraph of bold, colour and shadow, a justified paragraph,
// two bullets, a tabbed line, and the hot word.
void AddStyledPage(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page) {
    qrvbuild::TextObjectFields fields = TextAt(20, 16, 380, 284);
    qrvbuild::RtfParagraph heading;
    heading.alignment = 2;
    heading.lineSpacing = 520; // room for the larger font
    qrvbuild::RtfRun title("Styled text", "Demo Heading", 20, true);
    title.colour = 0x00803000;
    heading.runs = {title};
    qrvbuild::RtfParagraph styles;
    qrvbuild::RtfRun bold = Run("Bold");
    bold.bold = true;
    qrvbuild::RtfRun red = Run("red");
    red.colour = 0x000000C0;
    qrvbuild::RtfRun shadow = Run("shadowed");
    shadow.shadow = 0x00A0A0A0;
    styles.runs = {Run("Runs can be "), bold, Run(", "), red, Run(" or "), shadow, Run(".")};
    qrvbuild::RtfParagraph justified;
    justified.alignment = 3;
    justified.runs = {Run("A justified paragraph spreads its words so that every line but the last reaches "
                          "both edges of the text, inside the margins the border gives.")};
    qrvbuild::RtfParagraph bullet1, bullet2;
    bullet1.bullet = bullet2.bullet = true;
    bullet1.leftIndent = bullet2.leftIndent = bullet1.firstIndent = bullet2.firstIndent = 360;
    bullet1.runs = {Run("bullets and indents")};
    bullet2.runs = {Run("tab stops:\tleft\tand more")};
    bullet2.tabStops = {{0, 2400}, {0, 3600}};
    qrvbuild::RtfParagraph link;
    qrvbuild::RtfRun hot = Run("next page", 12);
    hot.underline = true;
    hot.tagIds = {kHotWordTag};
    link.runs = {Run("Go on to the ", 12), hot, Run(".", 12)};
    fields.rtf = qrvbuild::RtfDocument({heading, styles, justified, bullet1, bullet2, link});
    qrvbuild::LinkFields hotWord;
    hotWord.tagId = kHotWordTag;
    qrvbuild::ObjectEvent release;
    release.trigger = qrvbuild::MouseTriggerRecord(2); // left up on the word
    release.actions.push_back(qrvbuild::GotoPageAction({0, 0, 8}, builder.Version()));
    hotWord.events.push_back(release);
    fields.links.push_back(hotWord);
    qrvbuild::FolderBuilder& text = qrvbuild::AddTextObject(page, 1, fields);
    AddFrameBorder(text, 2, fields, 0x00603010);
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
    field.defaultStyle.face = "Arial";
    field.defaultStyle.size = 12;
    field.inputFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x80;
    field.variable = "NAME";
    field.maxLength = 24;
    qrvbuild::FolderBuilder& input = qrvbuild::AddTextObject(page, 2, field);
    AddFrameBorder(input, 3, field, 0x00404040);
    qrvbuild::TextObjectFields greeting = TextAt(40, 130, 360, 170);
    qrvbuild::RtfRun reference = Run("[NAME]", 16);
    reference.bold = true;
    reference.colour = 0x00006000;
    reference.tagIds = {kReferenceTag};
    greeting.rtf = qrvbuild::RtfDocument(
        {qrvbuild::RtfParagraph{0, 288, 0, 0, 0, {}, false, {Run("Hello, ", 16), reference, Run("!", 16)}}});
    qrvbuild::AddTextObject(page, 4, greeting);
}

} // namespace

DemoChapter DemoTextChapter() {
    DemoChapter chapter{9, {30, 31, 32}, false, "Text", 5000};
    chapter.pageColours = {0x00F0F0E8, 0x00E8F0F0, 0x00F0E8F0};
    chapter.addPageObjects = [](qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page,
                                size_t index) {
        if (index == 0)
            AddStyledPage(builder, page);
        else if (index == 1)
            AddFieldPage(page);
        else if (index == 2)
            AddScrollingText(builder, page);
    };
    return chapter;
}

bool WriteDemoTextFont(const std::string& directory) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    RenameFontFamily(bytes, "DejaVu Serif", "Demo Heading");
    std::ofstream out(directory + "/demofont.ttf", std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace qrvdemo
