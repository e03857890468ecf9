// Record writers of text objects (1,4): the hot-spot record, the text fields with their styles, steps,
// input field and links, each link's event map and event list in the object's sub-folders.
#pragma once

#include "support/builder/ObjectWriters.h"
#include "support/builder/TextWriters.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrvbuild {

constexpr int16_t kTextKind = 4;

// A link: the tag id its runs carry, and its events with their mouse triggers.
struct LinkFields {
    uint32_t tagId = 1;
    std::vector<ObjectEvent> events;
};

struct TextObjectFields {
    // What a designer's new text stores: no background or shadow in the default style, the link and
    // highlight colours.
    TextObjectFields() {
        hotSpot.graphical.verticalMode = 2; // the height follows the text
        defaultStyle.mask = defaultStyle.valueBits = 0x300;
        defaultStyle.background = 0xFFFFFF;
        defaultStyle.shadow = 0x969696;
        highlightStyle.mask = 0x80;
        highlightStyle.colour = 0x6464FF;
        const uint32_t linkColours[4] = {0x6464C8, 0x64C864, 0, 0xC86464};
        for (int i = 0; i < 4; ++i) {
            linkStyles[i].mask = i == 2 ? 0 : 0x80;
            linkStyles[i].colour = linkColours[i];
        }
    }
    HotSpotFields hotSpot;
    std::string rtf = RtfDocument({RtfParagraph{}});
    int8_t verticalAlignment = 0;
    uint32_t textFlags = 0x1;
    int32_t tabWidth = 30;
    int32_t shadowX = 3, shadowY = 3;
    StyleRecord defaultStyle, highlightStyle;
    std::vector<uint32_t> stepTags;
    std::vector<int32_t> stepEndTimes;
    CodeFields sound;
    uint32_t inputFlags = 0;
    // Written only for an input field (input flag 0x1).
    std::string variable;
    int32_t maxLength = 0;
    std::vector<LinkFields> links;
    // Normal, over, inactive, pressed; written only when there are links.
    StyleRecord linkStyles[4];
    CodeFields scrollbar, externalText, spare;
    uint8_t scrollMode = 0;
    uint8_t smoothing = 1;
};

// The text fields of the data record, in file order.
FieldWriter TextObjectData(const TextObjectFields& fields);
// A text (1,kind 4) in the owner's folder: its data record (the given one, or the one the fields make),
// the hot-spot record's sub-folder, each link's event map, then each link's event list; children go into
// the answered folder.
FolderBuilder& AddTextObject(FolderBuilder& owner, int32_t number, const TextObjectFields& fields,
                             const std::optional<FieldWriter>& data = std::nullopt);

} // namespace qrvbuild
