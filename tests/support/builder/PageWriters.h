// Record writers of pages: a page's folder in its chapter's folder, the page's settings record, its
// transitions and its events' folders.
#pragma once

#include "support/builder/EffectWriters.h"
#include "support/builder/FieldWriter.h"
#include "support/builder/FolderBuilder.h"
#include "support/builder/ModelWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrvbuild {

struct PageFields {
    uint32_t colour = 0xFFFFFFFF;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 640;
    int32_t bottom = 480;
    std::string title = "Page";
    int32_t autoAdvanceMs = -1;
    CodeFields autoAdvanceTarget{-1, -1, -1};
    uint8_t soundStopFlags = 0;
};
// The data record of the page's folder, every field in file order.
FieldWriter PageData(const PageFields& fields);

// What the page's folder holds after its data record, in this order.
struct PageFolderParts {
    EffectReference entryEffect;
    EffectReference exitEffect;
    // Event i of the page's event list runs for the auto-start trigger when listed here.
    std::vector<uint16_t> autoStartEvents;
    // Events without actions; the page's event list.
    int eventCount = 0;
};

// The page's folder keyed by (0,4,number) in the chapter's folder: the data record, both transitions,
// the event list and the event map. Objects go into the answered folder after these.
FolderBuilder& AddPage(FolderBuilder& chapter, int32_t number, const FieldWriter& data,
                       const PageFolderParts& parts = PageFolderParts());

// A publication in the root of one chapter (0,2,1) holding one page (0,4,1): the benchmarks' page.
// Answers the page's folder, for its objects.
FolderBuilder& AddOnePagePublication(FolderBuilder& root, const PublicationPropertiesFields& properties,
                                     const PageFields& page);


} // namespace qrvbuild
