// Record writers of page objects: the graphical record every visible kind starts with, the hot spot's
// record in its own sub-folder, and objects' events with their mouse, keyboard and drop triggers.
#pragma once

#include "support/builder/FieldWriter.h"
#include "support/builder/FolderBuilder.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageEventWriters.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrvbuild {

constexpr int16_t kGraphicalCategory = 1;
constexpr int16_t kSimpleHotSpotKind = 7;

// An event of an object: its actions, run when the trigger of the given kind and record matches.
struct ObjectEvent {
    std::vector<PageAction> actions;
    int16_t triggerKind = eventkind::kMouse;
    FieldWriter trigger;
};

struct PlacementFields {
    int32_t sourceLeft = 0, sourceTop = 0, sourceRight = -1, sourceBottom = -1;
    uint8_t drawMode = 1;
    uint8_t transparency = 0;
    uint32_t keyColour = 0xFF00FF;
    uint8_t paletteIndex = 0;
    uint8_t keepAspect = 1;
};

// Every field of the graphical record with the values a designer's plain opaque object has.
struct GraphicalObjectFields {
    uint8_t contentAbsent = 0;
    std::string showEffect;
    std::string hideEffect;
    std::vector<ObjectEvent> events;
    int32_t left = 0, top = 0, right = 100, bottom = 100;
    uint8_t horizontalMode = 1;
    uint8_t verticalMode = 1;
    int16_t opacity = 256;
    int32_t blendX = 0, blendY = 0;
    uint8_t colourKey = 0;
    CodeFields showAnimation, hideAnimation, shownAnimation;
    uint8_t visible = 1;
    int32_t showDelay = -1;
    int32_t shadowX = 0, shadowY = 0;
    uint32_t shadowColour = 0;
    int16_t shadowOpacity = 256;
    uint8_t draggable = 0;
    // Written only for a draggable object.
    int16_t returnTime = 1000;
    uint8_t dropTarget = 0;
    CodeFields keyImage;
    std::vector<CodeFields> acceptedSources;
    std::vector<CodeFields> allowedTargets;
    // When set, the count written before the accepted sources instead of their number.
    std::optional<int16_t> acceptedCount;
    PlacementFields placement;
    int32_t hideDelay = -1;
    uint8_t effectOnView = 1;
};

struct HotSpotFields {
    GraphicalObjectFields graphical;
    uint8_t passFlags = 0xFF;
    ResourceIdentifierFields cursor{"", -1, 1};
    ResourceIdentifierFields pressedCursor{"", -1, 1};
    uint8_t autoRepeat = 0;
};

// The data record's fields of the graphical part, in file order.
FieldWriter GraphicalData(const GraphicalObjectFields& fields);
// The sub-folders the graphical part reads between its fields: both effects, the event list and map.
void AddGraphicalSubFolders(FolderBuilder& record, const GraphicalObjectFields& fields);
// The events and the map whose trigger i runs event i, as two unnamed sub-folders of the owner.
void AddObjectEvents(FolderBuilder& owner, const std::vector<ObjectEvent>& events);
// Each of the two alone, for records that keep them apart (a text's links).
void AddObjectEventList(FolderBuilder& owner, const std::vector<ObjectEvent>& events);
void AddObjectEventMap(FolderBuilder& owner, const std::vector<ObjectEvent>& events);

// The hot spot's data record: the graphical part, the pass flags, the auto-repeat byte.
FieldWriter HotSpotData(const HotSpotFields& fields);
// A hot spot object of the class (1,kind) in the owner's folder: its folder keyed by its code with an
// empty data record, the hot-spot record's sub-folder (with the given data record, or the one the fields
// make), and room for children in the answered folder.
FolderBuilder& AddHotSpot(FolderBuilder& owner, int16_t kind, int32_t number, const HotSpotFields& fields,
                          const std::optional<FieldWriter>& data = std::nullopt);
// The hot spot's record sub-folder in the parent: its data record, effects, events and both cursors.
void AddHotSpotRecord(FolderBuilder& parent, const HotSpotFields& fields,
                      const std::optional<FieldWriter>& data = std::nullopt);

constexpr int16_t kButtonKind = 2;

struct ButtonFields {
    HotSpotFields hotSpot;
    uint16_t flags = 0x11;
    CodeFields up{-1, -1, -1}, down{-1, -1, -1}, over{-1, -1, -1};
    uint32_t face = 0xC0C0C0, light = 0xFFFFFF, shadow = 0;
    int16_t bevel = 2;
};

// The button's fields, as its own sub-folder's data record holds them after the hot-spot sub-folder.
FieldWriter ButtonData(const ButtonFields& fields);
// A button (1,2): its folder with an empty data record, the button's sub-folder holding its fields and the
// hot-spot record's sub-folder; children go into the answered folder.
FolderBuilder& AddButton(FolderBuilder& owner, int32_t number, const ButtonFields& fields);

inline FolderBuilder& AddSimpleHotSpot(FolderBuilder& owner, int32_t number, const HotSpotFields& fields) {
    return AddHotSpot(owner, kSimpleHotSpotKind, number, fields);
}

constexpr int16_t kFrameKind = 1;

// A frame (1,1): the hot-spot record; its children go into the answered folder, their design rectangles
// relative to the frame's top-left corner.
inline FolderBuilder& AddFrame(FolderBuilder& owner, int32_t number, const HotSpotFields& fields) {
    return AddHotSpot(owner, kFrameKind, number, fields);
}

// Actions the player takes: a goto to a page code ((0,0,8) the next page, (0,0,9) the previous one) and a
// beep, in a file of the given version.
PageAction GotoPageAction(const CodeValue& page, uint32_t version, uint32_t delay = 0);
PageAction BeepAction(uint32_t version, uint32_t delay = 0);

} // namespace qrvbuild
