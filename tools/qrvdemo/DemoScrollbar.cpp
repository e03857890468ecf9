/*
 * Builds a page on which a text longer than its window is scrolled by a bar of separate parts. The
 * objects refer to one another by number: the text names its bar, the bar names the text and its
 * four parts, and each arrow sends its step straight to the text. The arrows' pictures take a
 * longer way, from pixels made here to media folders in the publication, and from there through a
 * resource object in each button.
 */
#include "qrvdemo/DemoScrollbar.h"

#include "support/builder/DecorationWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/builder/ScrollbarWriters.h"
#include "support/builder/TextObjectWriters.h"
#include "support/pictures/PictureWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrvdemo {

namespace {

constexpr uint32_t kUpPictureFolder = 320, kDownPictureFolder = 321;
// References are made from these numbers before some of the objects they name exist, so a number
// changed in one place only would leave a reference pointing at nothing or at another object.
constexpr int32_t kHeading = 1, kText = 2, kBar = 3, kUp = 4, kDown = 5, kTrack = 6, kThumb = 7;
constexpr int32_t kArrowPicture = 1;
constexpr uint32_t kLineUp = 608, kLineDown = 609;
constexpr uint32_t kKeyColour = 0xFF00FF;

qrvbuild::GraphicalObjectFields At(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    qrvbuild::GraphicalObjectFields fields;
    fields.left = left, fields.top = top, fields.right = right, fields.bottom = bottom;
    return fields;
}

// A dark triangle on the key colour, 16 pixels square, pointing up or down.
std::vector<uint8_t> ArrowPicture(bool up) {
    constexpr int kSize = 16;
    BmpPicture b;
    b.width = b.height = kSize;
    for (int row = 0; row < kSize; ++row) {
        // Rows are stored bottom first.
        const int y = kSize - 1 - row;
        // Depth counts rows from the tip, 0 to 7. Pointing up, row y = 4 is the tip with columns 7
        // and 8, and y = 11 is the base with columns 0 to 15; pointing down, the two ends change
        // places.
        const int depth = up ? y - 4 : 11 - y;
        for (int x = 0; x < kSize; ++x) {
            const bool inside = depth >= 0 && depth < 8 && x >= 7 - depth && x <= 8 + depth;
            const uint32_t colour = inside ? 0x303030 : kKeyColour;
            // Bitmap pixels are stored blue, green, red. A row takes 16 x 3 = 48 bytes, a multiple
            // of four, so it needs no padding.
            b.pixels.insert(b.pixels.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
        }
    }
    // Stored in the publication as a packed picture: the file without its 14-byte file header.
    std::vector<uint8_t> file = WriteBmp(b);
    return std::vector<uint8_t>(file.begin() + 14, file.end());
}

const char* const kSentences[] = {
    "A scroll bar sits beside this text. ",
    "Its arrows move the text a line at a time; ",
    "a click on the track above or below the thumb moves it a page, ",
    "and holding the button down keeps it moving until the thumb reaches the pointer. ",
    "The thumb itself can be dragged anywhere along the track. ",
    "Its length shows how much of the text the window holds, ",
    "and its place shows where in the text you are. ",
};

std::string LongText() {
    std::vector<qrvbuild::RtfParagraph> paragraphs;
    for (int i = 0; i < 9; ++i) {
        qrvbuild::RtfParagraph paragraph;
        paragraph.runs.emplace_back("Paragraph " + std::to_string(i + 1) + ". ", "Arial", 11, true);
        std::string body;
        // Each paragraph starts one sentence further on and wraps round: with seven sentences,
        // paragraph 9 (i = 8) begins with sentence 1, as paragraph 2 does.
        for (size_t s = 0; s < std::size(kSentences); ++s)
            body += kSentences[(s + size_t(i)) % std::size(kSentences)];
        paragraph.runs.emplace_back(body, "Arial", 11);
        paragraphs.push_back(paragraph);
    }
    return qrvbuild::RtfDocument(paragraphs);
}

// The arrow sends its line step to the text when released inside, and shows its picture on its face.
void AddArrow(qrvbuild::FolderBuilder& bar, int32_t number, bool up, uint32_t version) {
    qrvbuild::ButtonFields arrow;
    arrow.hotSpot.passFlags = 0;
    // The arrows are 20 pixel squares at the two ends of the bar, which runs from 40 to 240; the
    // track fills the 60 to 220 between them.
    arrow.hotSpot.graphical = At(354, up ? 40 : 220, 374, up ? 60 : 240);
    arrow.hotSpot.graphical.keyImage = {qrvbuild::kResourceObjectCategory, qrvbuild::kInternalResourceKind,
                                        kArrowPicture};
    arrow.hotSpot.graphical.placement.transparency = 1;
    // Must be the colour that ArrowPicture paints around the triangle, or the square behind it
    // would show.
    arrow.hotSpot.graphical.placement.keyColour = kKeyColour;
    qrvbuild::ActionHeader header;
    header.target = {1, qrvbuild::kTextKind, kText};
    header.code = up ? kLineUp : kLineDown;
    qrvbuild::ObjectEvent step;
    step.actions = {{qrvbuild::eventkind::kAction, qrvbuild::ActionBase(header, version), 0}};
    step.trigger = qrvbuild::MouseTriggerRecord(2);
    arrow.hotSpot.graphical.events = {step};
    qrvbuild::FolderBuilder& button = qrvbuild::AddButton(bar, number, arrow);
    // Both arrows can use the same resource number because each has its own folder; the media
    // folder number is what tells the two pictures apart.
    qrvbuild::AddInternalResourceObject(button, kArrowPicture,
                                        int32_t(up ? kUpPictureFolder : kDownPictureFolder), 2);
}

} // namespace

void AddScrollingText(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page) {
    qrvbuild::AddInternalMedia(builder, kUpPictureFolder, ArrowPicture(true));
    qrvbuild::AddInternalMedia(builder, kDownPictureFolder, ArrowPicture(false));

    qrvbuild::TextObjectFields heading;
    heading.hotSpot.graphical = At(20, 8, 380, 34);
    qrvbuild::RtfParagraph title;
    title.runs.emplace_back("A long text and its scroll bar", "Arial", 14, true);
    heading.rtf = qrvbuild::RtfDocument({title});
    qrvbuild::AddTextObject(page, kHeading, heading);

    qrvbuild::TextObjectFields text;
    text.hotSpot.graphical = At(20, 40, 350, 240);
    text.hotSpot.graphical.verticalMode = 1; // the window onto the text keeps its height
    text.rtf = LongText();
    // The link runs both ways: this names the bar, and the bar's target below names this text.
    text.scrollbar = {1, qrvbuild::kScrollbarKind, kBar};
    qrvbuild::AddTextObject(page, kText, text);

    qrvbuild::ScrollbarObjectFields bar;
    bar.hotSpot.graphical = At(354, 40, 374, 240);
    // Held beside the thumb, page steps repeat.
    bar.hotSpot.autoRepeat = 1;
    bar.target = {1, qrvbuild::kTextKind, kText};
    bar.up = {1, qrvbuild::kButtonKind, kUp};
    bar.down = {1, qrvbuild::kButtonKind, kDown};
    bar.track = {1, qrvbuild::kBackgroundKind, kTrack};
    bar.thumb = {1, qrvbuild::kButtonKind, kThumb};
    bar.outline = 1;
    // The parts go into the bar's folder, but their rectangles are in the same coordinates as the
    // bar's own, not counted from its corner.
    qrvbuild::FolderBuilder& barFolder = qrvbuild::AddScrollbar(page, kBar, bar, builder.Version());
    AddArrow(barFolder, kUp, true, builder.Version());
    AddArrow(barFolder, kDown, false, builder.Version());
    qrvbuild::BackgroundFields track;
    track.graphical = At(354, 60, 374, 220);
    track.kind = 1;
    track.colour = track.secondColour = 0xD8D8D8;
    qrvbuild::AddBackground(barFolder, kTrack, track);
    qrvbuild::ButtonFields thumb;
    // The thumb starts at the top of the track, 40 of its 160 pixels long.
    thumb.hotSpot.graphical = At(354, 60, 374, 100);
    qrvbuild::AddButton(barFolder, kThumb, thumb);
}

} // namespace qrvdemo
