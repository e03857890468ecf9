/*
 * Builds the records and folders that describe what a publication does on events. An action starts
 * with ActionBase, to which one of the field functions appends what its kind needs; these
 * functions change the writer they are given and return it for chaining. Conditions and triggers
 * are complete records of their own. The folder functions then nest the results: a list holds
 * events, an event holds entries and delays, and a map holds triggers and event indexes. Two
 * version limits decide whether optional fields are written.
 */
#include "support/builder/EventRecords.h"

namespace qrvbuild {

namespace {

// Both limits are the last version without the field, so the tests below use "greater than":
// version 0x4000002 already has the extra field of an action but not yet the flags of a condition.
constexpr uint32_t kNewestVersionWithoutExtra = 0x4000000;
constexpr uint32_t kNewestVersionWithoutConditionFlags = 0x4000002;

} // namespace

FieldWriter& WriteCode(FieldWriter& fields, const CodeValue& code) {
    return fields.Code(code.category, code.kind, code.number);
}

// The common part is 28 bytes: three codes of 8 and a 32-bit action code. The extra field makes it
// 32, which moves the kind's own fields, so the version must be that of the file being built.
FieldWriter ActionBase(const ActionHeader& header, uint32_t version) {
    FieldWriter f;
    WriteCode(f, header.target);
    f.U32(header.code);
    WriteCode(f, header.view);
    WriteCode(f, header.page);
    if (version > kNewestVersionWithoutExtra) {
        f.I32(header.extra);
    }
    return f;
}

FieldWriter& GraphicalFields(FieldWriter& f, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             int32_t x, int32_t y) {
    return f.I32(left).I32(top).I32(right).I32(bottom).I32(x).I32(y);
}

FieldWriter& GotoPageFields(FieldWriter& f, const CodeValue& view, const CodeValue& page) {
    WriteCode(f, view);
    return WriteCode(f, page);
}

FieldWriter& SoundPlayFields(FieldWriter& f, int32_t start, int32_t end, int16_t loops) {
    // The cast keeps the bit pattern, so a loop count of -1 is stored as FF FF.
    return f.I32(start).I32(end).U16(static_cast<uint16_t>(loops));
}

FieldWriter& SoundStopFields(FieldWriter& f, uint32_t fadeTime, uint8_t channels) {
    return f.U32(fadeTime).U8(channels);
}

FieldWriter& SoundVolumeFields(FieldWriter& f, uint8_t relative, int16_t value, uint32_t duration,
                               uint8_t channels) {
    return f.U8(relative).U16(static_cast<uint16_t>(value)).U32(duration).U8(channels);
}

FieldWriter& VideoFields(FieldWriter& f, int32_t first, int32_t second) {
    return f.I32(first).I32(second);
}

FieldWriter& ScrollbarFields(FieldWriter& f, int16_t flags, double position, double proportion) {
    // The zero word fills the place between the flags and the doubles; without it both doubles
    // would sit two bytes too early.
    f.U16(static_cast<uint16_t>(flags)).U16(0);
    return f.F64(position).F64(proportion);
}

FieldWriter& ScoreFields(FieldWriter& f, uint8_t flag, int32_t points, const std::string& name) {
    return f.U8(flag).I32(points).String(name);
}

FieldWriter& StoreInfoFields(FieldWriter& f, const StoreInfoValues& v) {
    f.U8(v.sourceKind).String(v.source).String(v.fileName).U8(v.askForFile).String(v.variableName);
    // The byte flags come after the strings, except askForFile, which stands between the file name
    // and the variable name. The order of the calls is the stored layout.
    f.U8(v.replace).U8(v.sourceInTemp).U8(v.fileInTemp).U8(v.sourceIsVariable);
    return f.U8(v.fileNameIsVariable);
}

FieldWriter& PrinterFields(FieldWriter& f, const CodeValue& page, uint32_t flags, const std::string& textFile,
                           uint8_t firstOption, uint8_t secondOption) {
    WriteCode(f, page);
    return f.U32(flags).String(textFile).U8(firstOption).U8(secondOption);
}

FieldWriter& LaunchFields(FieldWriter& f, const LaunchValues& v) {
    // All six strings come before the two bytes. Empty strings still take their 4-byte length, so
    // the later fields keep their order.
    f.String(v.file).String(v.second).String(v.directory).String(v.parameters).String(v.fifth);
    return f.String(v.location).U8(v.flag).U8(v.quitAfterLaunch);
}

FieldWriter& BookmarkFields(FieldWriter& f, const CodeValue& page) {
    return WriteCode(f, page);
}

FieldWriter& BrowserFields(FieldWriter& f, uint8_t subCommand, const std::string& address, uint8_t location) {
    return f.U8(subCommand).String(address).U8(location);
}

FieldWriter& FrameStreamFields(FieldWriter& f, uint32_t frame) {
    return f.U32(frame);
}

FieldWriter ConditionRecord(uint8_t op, uint8_t flags, const std::string& name, const std::string& value,
                            uint32_t version) {
    FieldWriter f;
    f.U8(op);
    // Without the flags the name follows the operator directly, so the name's length word starts
    // at byte 1 instead of byte 2.
    if (version > kNewestVersionWithoutConditionFlags) {
        f.U8(flags);
    }
    return f.String(name).String(value);
}

FieldWriter MouseTriggerRecord(uint16_t mouseCode) {
    FieldWriter f;
    return f.U16(mouseCode);
}

FieldWriter KeyboardTriggerRecord(uint16_t keyCode) {
    FieldWriter f;
    return f.U16(keyCode);
}

FieldWriter DropTriggerRecord(const CodeValue& dropped) {
    FieldWriter f;
    return WriteCode(f, dropped);
}

FieldWriter SynchronizationTriggerRecord(uint32_t syncCode, const CodeValue& source) {
    FieldWriter f;
    f.U32(syncCode);
    return WriteCode(f, source);
}

FolderBuilder& AddEventList(FolderBuilder& owner) {
    // The folder has no name of its own and AddEventMap makes the same call, so only the order of
    // the two calls tells list from map.
    return owner.Anonymous();
}

FolderBuilder& AddEventMap(FolderBuilder& owner) {
    return owner.Anonymous();
}

FolderBuilder& AddEvent(FolderBuilder& eventList) {
    return eventList.NamedClass(kEventCategory, eventkind::kEvent);
}

FolderBuilder& AddEventEntry(FolderBuilder& event, int16_t kind, const FieldWriter& record) {
    return event.ClassRecord(kEventCategory, kind, record);
}

// All delays go into one data record, 4 bytes each, in the order given. An empty vector still
// hands over an empty record.
void AddDelays(FolderBuilder& event, const std::vector<uint32_t>& delays) {
    FieldWriter f;
    for (uint32_t delay : delays) {
        f.U32(delay);
    }
    event.Data(f);
}

FolderBuilder& AddTrigger(FolderBuilder& eventMap, int16_t kind, const FieldWriter& record) {
    return eventMap.ClassRecord(kEventCategory, kind, record);
}

// Each index is a 16-bit field of its own in a single record: 1 and 2 become 01 00 02 00.
void AddEventIndexes(FolderBuilder& eventMap, const std::vector<uint16_t>& indexes) {
    FieldWriter f;
    for (uint16_t index : indexes) {
        f.U16(index);
    }
    eventMap.Data(f);
}

} // namespace qrvbuild
