// Record writers of the video object (1,5) with its resource child, and of the video action (3,5).
#pragma once

#include "support/builder/EventRecords.h"
#include "support/builder/FolderBuilder.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/ObjectWriters.h"

#include <cstdint>
#include <string>

namespace qrvbuild {

constexpr int16_t kVideoKind = 5;

struct VideoObjectFields {
    HotSpotFields hotSpot;
    uint16_t flags = 0;
    int16_t repeats = 0;
    uint32_t colourKey = 0xFFFFFFFF;
    uint8_t noSound = 0;
    // An older record ends before the no-sound byte.
    bool writeNoSound = true;
    // The external file the resource child (4,0,number) names; none when the path is empty.
    ResourceIdentifierFields resource{"", 1, 6};
};

FieldWriter VideoData(const VideoObjectFields& fields);
// The video's folder (1,kind,number) with an empty data record, its unnamed sub-folder holding the video's
// fields and the hot-spot record, and the resource child when the fields name a file; more children go into
// the answered folder.
FolderBuilder& AddVideo(FolderBuilder& owner, int32_t number, const VideoObjectFields& fields,
                        int16_t kind = kVideoKind);

// A video action (200 play: from and to ms; 201 stop; 204 seek: position and mode) to the video
// (1,5,number) of the page.
PageAction VideoAction(int32_t number, uint32_t code, int32_t first, int32_t second, uint32_t version,
                       uint32_t delay = 0);

} // namespace qrvbuild
