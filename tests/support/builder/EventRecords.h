// Record writers for the behaviour of a publication: actions of every kind, conditions, triggers, events,
// event lists and event maps, laid out from the stored field orders.
#pragma once

#include "support/builder/FieldWriter.h"
#include "support/builder/FolderBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrvbuild {

struct CodeValue {
    int16_t category = 0;
    int16_t kind = 0;
    int32_t number = 0;
};

// The class kinds of category 3 that these records are stored under.
namespace eventkind {
constexpr int16_t kEvent = 0, kAction = 1, kGraphical = 2, kGotoPage = 3, kSound = 4, kVideo = 5,
                  kScrollbar = 13, kMouse = 14, kKeyboard = 15, kDrop = 16, kSynchronization = 17,
                  kScore = 18, kStoreInfo = 19, kPrinter = 20, kLaunch = 21, kAutoStart = 22, kCondition = 23,
                  kBookmark = 24, kBrowser = 25, kFrameStream = 26;
}
constexpr int16_t kEventCategory = 3;

struct ActionHeader {
    CodeValue target;
    uint32_t code = 0;
    CodeValue view;
    CodeValue page;
    // Written only into files whose version is above 0x4000000.
    int32_t extra = 0;
};

FieldWriter& WriteCode(FieldWriter& fields, const CodeValue& code);

// The fields every action starts with.
FieldWriter ActionBase(const ActionHeader& header, uint32_t version);

// Each kind's own fields, appended after ActionBase.
FieldWriter& GraphicalFields(FieldWriter& f, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             int32_t x, int32_t y);
FieldWriter& GotoPageFields(FieldWriter& f, const CodeValue& view, const CodeValue& page);
FieldWriter& SoundPlayFields(FieldWriter& f, int32_t start, int32_t end, int16_t loops);
FieldWriter& SoundStopFields(FieldWriter& f, uint32_t fadeTime, uint8_t channels);
FieldWriter& SoundVolumeFields(FieldWriter& f, uint8_t relative, int16_t value, uint32_t duration,
                               uint8_t channels);
FieldWriter& VideoFields(FieldWriter& f, int32_t first, int32_t second);
FieldWriter& ScrollbarFields(FieldWriter& f, int16_t flags, double position, double proportion);
FieldWriter& ScoreFields(FieldWriter& f, uint8_t flag, int32_t points, const std::string& name);

struct StoreInfoValues {
    uint8_t sourceKind = 0;
    std::string source, fileName;
    uint8_t askForFile = 0;
    std::string variableName;
    uint8_t replace = 0;
    uint8_t sourceInTemp = 0, fileInTemp = 0, sourceIsVariable = 0, fileNameIsVariable = 0;
};
FieldWriter& StoreInfoFields(FieldWriter& f, const StoreInfoValues& values);
FieldWriter& PrinterFields(FieldWriter& f, const CodeValue& page, uint32_t flags, const std::string& textFile,
                           uint8_t firstOption, uint8_t secondOption);

struct LaunchValues {
    std::string file, second, directory, parameters, fifth, location;
    uint8_t flag = 0, quitAfterLaunch = 0;
};
FieldWriter& LaunchFields(FieldWriter& f, const LaunchValues& values);
FieldWriter& BookmarkFields(FieldWriter& f, const CodeValue& page);
FieldWriter& BrowserFields(FieldWriter& f, uint8_t subCommand, const std::string& address, uint8_t location);
FieldWriter& FrameStreamFields(FieldWriter& f, uint32_t frame);

// A condition record: operator and flags above version 0x4000002, the operator alone up to it.
FieldWriter ConditionRecord(uint8_t op, uint8_t flags, const std::string& name, const std::string& value,
                            uint32_t version);

// Trigger records.
FieldWriter MouseTriggerRecord(uint16_t mouseCode);
FieldWriter KeyboardTriggerRecord(uint16_t keyCode);
FieldWriter DropTriggerRecord(const CodeValue& dropped);
FieldWriter SynchronizationTriggerRecord(uint32_t syncCode, const CodeValue& source);

// Folders. An event list and an event map are anonymous sub-folders of their owner, in that order.
FolderBuilder& AddEventList(FolderBuilder& owner);
FolderBuilder& AddEventMap(FolderBuilder& owner);
// An event of the list; its actions and condition are then added to it, and its delays last.
FolderBuilder& AddEvent(FolderBuilder& eventList);
FolderBuilder& AddEventEntry(FolderBuilder& event, int16_t kind, const FieldWriter& record);
void AddDelays(FolderBuilder& event, const std::vector<uint32_t>& delays);
// A trigger of the map; the indexes follow the triggers.
FolderBuilder& AddTrigger(FolderBuilder& eventMap, int16_t kind, const FieldWriter& record);
void AddEventIndexes(FolderBuilder& eventMap, const std::vector<uint16_t>& indexes);

} // namespace qrvbuild
