/*
 * Writes a page's folder in its chapter's folder, from the data record down to the auto-start
 * triggers. AddPage fixes the order: data, entry effect, exit effect, event list, event map. The
 * list and the map are both unnamed sub-folders, so only their place tells them apart.
 * AddOnePagePublication builds the publication and chapter above such a page and hands back the
 * page's folder.
 */
#include "support/builder/PageWriters.h"

namespace qrvbuild {

namespace {

constexpr int16_t kPageCategory = 0;
constexpr int16_t kPageKind = 4;
constexpr int16_t kEventCategory = 3;
constexpr int16_t kEventKind = 0;
constexpr int16_t kAutoStartTriggerKind = 22;

void AddEventList(FolderBuilder& page, int eventCount) {
    FolderBuilder& list = page.Anonymous();
    // The list's own record is empty; the events are its sub-folders, and a count of 0 leaves just
    // that record.
    list.Data(FieldWriter());
    for (int i = 0; i < eventCount; ++i)
        list.NamedClass(kEventCategory, kEventKind).Data(FieldWriter());
}

void AddAutoStartMap(FolderBuilder& page, const std::vector<uint16_t>& eventIndexes) {
    FolderBuilder& map = page.Anonymous();
    FieldWriter indexes;
    // Two bytes an index, with no count in front, so {0, 2} makes a record of 4 bytes.
    for (uint16_t index : eventIndexes)
        indexes.U16(index);
    map.Data(indexes);
    // One trigger folder for each index, in the same order, so the first index belongs to the
    // first trigger; a repeated index gets a trigger of its own.
    for (size_t i = 0; i < eventIndexes.size(); ++i)
        map.NamedClass(kEventCategory, kAutoStartTriggerKind).Data(FieldWriter());
}

} // namespace

FieldWriter PageData(const PageFields& f) {
    FieldWriter data;
    data.U32(f.colour)
        .Rect(f.left, f.top, f.right, f.bottom)
        .String(f.title)
        .I32(f.autoAdvanceMs)
        .Code(f.autoAdvanceTarget.category, f.autoAdvanceTarget.kind, f.autoAdvanceTarget.number)
        .U8(f.soundStopFlags);
    return data;
}

FolderBuilder& AddPage(FolderBuilder& chapter, int32_t number, const FieldWriter& data,
                       const PageFolderParts& parts) {
    FolderBuilder& page = chapter.NamedCode(kPageCategory, kPageKind, number);
    page.Data(data);
    AddEffectReference(page, parts.entryEffect);
    AddEffectReference(page, parts.exitEffect);
    AddEventList(page, parts.eventCount);
    AddAutoStartMap(page, parts.autoStartEvents);
    return page;
}

FolderBuilder& AddOnePagePublication(FolderBuilder& root, const PublicationPropertiesFields& properties,
                                     const PageFields& page) {
    FolderBuilder& publication = AddPublicationFolder(root, 24);
    AddPublicationProperties(publication, properties, PublicationPropertiesData(properties));
    FolderBuilder& chapter =
        AddChapter(publication, 1, ChapterPropertiesData(ChapterPropertiesFields()), {});
    return AddPage(chapter, 1, PageData(page));
}

} // namespace qrvbuild
