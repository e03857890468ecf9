/*
 * Adds a page with its behaviour to a chapter: data record, entry and exit effects, event list,
 * then the map of auto-start triggers. Actions and conditions go into the list, while the map
 * refers to events by their index there, so both are made from the same vector.
 */
#include "support/builder/PageEventWriters.h"

#include "support/builder/PageWriters.h"

namespace qrvbuild {

namespace {

constexpr int16_t kPageCategory = 0;
constexpr int16_t kPageKind = 4;

void AddEventRecord(FolderBuilder& list, const PageEvent& event) {
    FolderBuilder& folder = AddEvent(list);
    std::vector<uint32_t> delays;
    for (const PageAction& action : event.actions) {
        AddEventEntry(folder, action.kind, action.record);
        delays.push_back(action.delay);
    }
    // The condition adds an entry but no delay: two actions and a condition give three entries and
    // two delays.
    if (event.condition)
        AddEventEntry(folder, eventkind::kCondition, *event.condition);
    AddDelays(folder, delays);
}

void AddAutoStartTriggers(FolderBuilder& page, const std::vector<PageEvent>& events) {
    FolderBuilder& map = AddEventMap(page);
    std::vector<uint16_t> indexes;
    for (size_t index = 0; index < events.size(); ++index) {
        if (!events[index].autoStart)
            continue;
        AddTrigger(map, eventkind::kAutoStart, FieldWriter());
        // The index is the event's place in the whole list, not among the triggers: if only the
        // second and third of three events start by themselves, the map holds {1, 2}.
        indexes.push_back(static_cast<uint16_t>(index));
    }
    AddEventIndexes(map, indexes);
}

} // namespace

FolderBuilder& AddPageWithEvents(FolderBuilder& chapter, int32_t number, const FieldWriter& data,
                                 const PageBehaviour& behaviour) {
    FolderBuilder& page = chapter.NamedCode(kPageCategory, kPageKind, number);
    page.Data(data);
    AddEffectReference(page, behaviour.entryEffect);
    AddEffectReference(page, behaviour.exitEffect);
    FolderBuilder& list = AddEventList(page);
    list.Data(FieldWriter());
    for (const PageEvent& event : behaviour.events)
        AddEventRecord(list, event);
    AddAutoStartTriggers(page, behaviour.events);
    return page;
}

} // namespace qrvbuild
