/*
 * Builds visible page objects in layers, each in a sub-folder of the one around it. GraphicalData
 * makes the common fields, HotSpotData adds two bytes to them, and AddHotSpotRecord wraps the
 * result in an anonymous folder together with effects, events and cursors. AddHotSpot and
 * AddButton put that folder under an object keyed by its code and answer the object's folder.
 * Events are split in two: a list with the actions and a map with the triggers, joined only by
 * index. The action makers at the end supply entries for such lists.
 */
#include "support/builder/ObjectWriters.h"

#include "support/builder/EventRecords.h"
#include "support/builder/PageWriters.h"

namespace qrvbuild {

namespace {

constexpr CodeValue kPlayer{0, 0, 1};
constexpr uint32_t kBeepCode = 100, kGotoPageCode = 101;

FieldWriter& WriteCodeFields(FieldWriter& writer, const CodeFields& code) {
    return writer.Code(code.category, code.kind, code.number);
}

void WriteCodeList(FieldWriter& writer, const std::vector<CodeFields>& list, std::optional<int16_t> count) {
    // An override changes only the number: a count of 5 with two codes writes 5 and then just
    // those two codes.
    writer.U16(static_cast<uint16_t>(count ? *count : static_cast<int16_t>(list.size())));
    for (const CodeFields& code : list)
        WriteCodeFields(writer, code);
}

void WritePlacement(FieldWriter& writer, const PlacementFields& p) {
    writer.Rect(p.sourceLeft, p.sourceTop, p.sourceRight, p.sourceBottom).U8(p.drawMode).U8(p.transparency);
    // The record's length depends on the mode: 1 adds the four-byte key colour, 2 the one-byte
    // palette index, and other values add nothing before keepAspect.
    if (p.transparency == 1)
        writer.U32(p.keyColour);
    else if (p.transparency == 2)
        writer.U8(p.paletteIndex);
    writer.U8(p.keepAspect);
}

} // namespace

FieldWriter GraphicalData(const GraphicalObjectFields& f) {
    FieldWriter data;
    data.U8(f.contentAbsent)
        .Rect(f.left, f.top, f.right, f.bottom)
        .U8(f.horizontalMode)
        .U8(f.verticalMode)
        .U16(static_cast<uint16_t>(f.opacity))
        .I32(f.blendX)
        .I32(f.blendY)
        .U8(f.colourKey);
    WriteCodeFields(data, f.showAnimation);
    WriteCodeFields(data, f.hideAnimation);
    WriteCodeFields(data, f.shownAnimation);
    data.U8(f.visible)
        .I32(f.showDelay)
        .I32(f.shadowX)
        .I32(f.shadowY)
        .U32(f.shadowColour)
        .U16(static_cast<uint16_t>(f.shadowOpacity))
        .U8(f.draggable);
    // The field is left out, not zeroed, for an object that cannot be dragged, so what follows
    // moves up by two bytes.
    if (f.draggable)
        data.U16(static_cast<uint16_t>(f.returnTime));
    data.U8(f.dropTarget);
    WriteCodeFields(data, f.keyImage);
    WriteCodeList(data, f.acceptedSources, f.acceptedCount);
    WriteCodeList(data, f.allowedTargets, std::nullopt);
    WritePlacement(data, f.placement);
    data.I32(f.hideDelay).U8(f.effectOnView);
    return data;
}

void AddObjectEventList(FolderBuilder& owner, const std::vector<ObjectEvent>& events) {
    FolderBuilder& list = AddEventList(owner);
    list.Data(FieldWriter());
    for (const ObjectEvent& event : events) {
        FolderBuilder& folder = AddEvent(list);
        // Delays are gathered apart from the entries and added after them, one per action in the
        // same order: actions delayed by 0 and 500 give two entries and then {0, 500}.
        std::vector<uint32_t> delays;
        for (const PageAction& action : event.actions) {
            AddEventEntry(folder, action.kind, action.record);
            delays.push_back(action.delay);
        }
        AddDelays(folder, delays);
    }
}

void AddObjectEventMap(FolderBuilder& owner, const std::vector<ObjectEvent>& events) {
    FolderBuilder& map = AddEventMap(owner);
    std::vector<uint16_t> indexes;
    for (size_t index = 0; index < events.size(); ++index) {
        AddTrigger(map, events[index].triggerKind, events[index].trigger);
        // Every event gets a trigger, so the indexes simply count up: three events give {0, 1, 2}.
        // They point into the list made by AddObjectEventList, so both calls need the same events
        // in the same order.
        indexes.push_back(static_cast<uint16_t>(index));
    }
    AddEventIndexes(map, indexes);
}

void AddObjectEvents(FolderBuilder& owner, const std::vector<ObjectEvent>& events) {
    AddObjectEventList(owner, events);
    AddObjectEventMap(owner, events);
}

void AddGraphicalSubFolders(FolderBuilder& record, const GraphicalObjectFields& fields) {
    // The show effect goes in before the hide effect, and both before the events.
    AddEffectReference(record, fields.showEffect);
    AddEffectReference(record, fields.hideEffect);
    AddObjectEvents(record, fields.events);
}

FieldWriter HotSpotData(const HotSpotFields& fields) {
    FieldWriter data = GraphicalData(fields.graphical);
    data.U8(fields.passFlags).U8(fields.autoRepeat);
    return data;
}

FolderBuilder& AddHotSpot(FolderBuilder& owner, int16_t kind, int32_t number, const HotSpotFields& fields,
                          const std::optional<FieldWriter>& data) {
    FolderBuilder& object = owner.Record(kGraphicalCategory, kind, number, FieldWriter());
    AddHotSpotRecord(object, fields, data);
    return object;
}

void AddHotSpotRecord(FolderBuilder& parent, const HotSpotFields& fields, const std::optional<FieldWriter>& data) {
    FolderBuilder& record = parent.Anonymous();
    // Given data replaces only this record; effects, events and cursors still come from the
    // fields.
    record.Data(data ? *data : HotSpotData(fields));
    AddGraphicalSubFolders(record, fields.graphical);
    // Both cursor folders are anonymous, so their order alone marks the second as the pressed one.
    AddResourceIdentifier(record, ResourceIdentifierRecord(fields.cursor));
    AddResourceIdentifier(record, ResourceIdentifierRecord(fields.pressedCursor));
}

FieldWriter ButtonData(const ButtonFields& f) {
    FieldWriter data;
    data.U16(f.flags)
        .Code(f.up.category, f.up.kind, f.up.number)
        .Code(f.down.category, f.down.kind, f.down.number)
        .Code(f.over.category, f.over.kind, f.over.number)
        .U32(f.face)
        .U32(f.light)
        .U32(f.shadow)
        .U16(uint16_t(f.bevel));
    return data;
}

FolderBuilder& AddButton(FolderBuilder& owner, int32_t number, const ButtonFields& fields) {
    FolderBuilder& object = owner.Record(kGraphicalCategory, kButtonKind, number, FieldWriter());
    // Two anonymous levels are nested here: the object holds the button's folder, which holds the
    // button's fields and then the hot-spot folder.
    FolderBuilder& button = object.Anonymous();
    button.Data(ButtonData(fields));
    AddHotSpotRecord(button, fields.hotSpot);
    return object;
}

PageAction GotoPageAction(const CodeValue& page, uint32_t version, uint32_t delay) {
    ActionHeader header;
    header.target = kPlayer;
    header.code = kGotoPageCode;
    FieldWriter record = ActionBase(header, version);
    // The goto's own fields go into the same record, after the common part that ActionBase made
    // for the version.
    GotoPageFields(record, CodeValue{0, 0, 0}, page);
    return {eventkind::kGotoPage, record, delay};
}

PageAction BeepAction(uint32_t version, uint32_t delay) {
    ActionHeader header;
    header.target = kPlayer;
    header.code = kBeepCode;
    // A beep needs no fields of its own: the code in the common part says what to do, under the
    // general action kind.
    return {eventkind::kAction, ActionBase(header, version), delay};
}

} // namespace qrvbuild
