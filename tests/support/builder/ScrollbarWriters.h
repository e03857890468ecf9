// Record writer of the scroll bar (1,16): its own fields in the object's data record, then the hot-spot
// record's sub-folder; the arrows, track and thumb go into the answered folder as its children.
#pragma once

#include "support/builder/ObjectWriters.h"

#include <cstdint>

namespace qrvbuild {

constexpr int16_t kScrollbarKind = 16;
// Files of this version and older store four more codes after the arrows.
constexpr uint32_t kLastVersionWithScrollbarExtraCodes = 0x100001;

struct ScrollbarObjectFields {
    HotSpotFields hotSpot;
    CodeFields target;
    int32_t active = 1;
    CodeFields up, down;
    // Written only in files of the older versions.
    CodeFields extra[4];
    CodeFields thumb, track;
    double proportion = 0.1;
    double position = 0.0;
    uint8_t outline = 0;
    uint8_t proportionalThumb = 1;
};

// The scroll bar's own fields as a file of the version stores them.
FieldWriter ScrollbarData(const ScrollbarObjectFields& fields, uint32_t version);
// A scroll bar in the owner's folder, with the given data record (cut short, say) or the one the fields
// make; its parts go into the answered folder.
FolderBuilder& AddScrollbar(FolderBuilder& owner, int32_t number, const ScrollbarObjectFields& fields,
                            uint32_t version, const std::optional<FieldWriter>& data = std::nullopt);

} // namespace qrvbuild
