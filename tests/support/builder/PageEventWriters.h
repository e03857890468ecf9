// A page's folder with behaviour: events whose actions, delays and condition are given, and an event map
// whose auto-start triggers run the events marked for it.
#pragma once

#include "support/builder/EventRecords.h"
#include "support/builder/EffectWriters.h"
#include "support/builder/FieldWriter.h"
#include "support/builder/FolderBuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrvbuild {

struct PageAction {
    int16_t kind = eventkind::kAction;
    FieldWriter record;
    uint32_t delay = 0;
};

struct PageEvent {
    std::vector<PageAction> actions;
    // A ConditionRecord; the event's actions are delivered only while it holds when they fall due.
    std::optional<FieldWriter> condition;
    bool autoStart = true;
};

struct PageBehaviour {
    EffectReference entryEffect;
    EffectReference exitEffect;
    std::vector<PageEvent> events;
};

// The page's folder keyed by (0,4,number): the data record, both transitions, the event list and the
// event map. Objects go into the answered folder after these.
FolderBuilder& AddPageWithEvents(FolderBuilder& chapter, int32_t number, const FieldWriter& data,
                                 const PageBehaviour& behaviour);

} // namespace qrvbuild
