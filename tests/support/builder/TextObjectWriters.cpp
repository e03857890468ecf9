/*
 * Writes a text object: one data record whose length depends on its flags and counts, then
 * sub-folders for the hot spot and the links' events. Steps, links and the input field are
 * optional parts of the record, so each needs its count or flag written ahead of it.
 */
#include "support/builder/TextObjectWriters.h"

#include "support/builder/EventRecords.h"

namespace qrvbuild {

FieldWriter TextObjectData(const TextObjectFields& f) {
    FieldWriter data;
    data.String(f.rtf)
        .U8(static_cast<uint8_t>(f.verticalAlignment))
        .U32(f.textFlags)
        .I32(f.tabWidth)
        .I32(f.shadowX)
        .I32(f.shadowY)
        .Append(StyleRecordFields(f.defaultStyle))
        .Append(StyleRecordFields(f.highlightStyle))
        .U32(static_cast<uint32_t>(f.stepTags.size()));
    for (uint32_t tag : f.stepTags)
        data.U32(tag);
    // One count serves both tags and times, so there must be a time for each tag. Missing ones
    // become 0 and surplus ones are dropped: three tags with {500} write 500, 0, 0.
    for (size_t i = 0; i < f.stepTags.size(); ++i)
        data.I32(i < f.stepEndTimes.size() ? f.stepEndTimes[i] : 0);
    data.Code(f.sound.category, f.sound.kind, f.sound.number).U32(f.inputFlags);
    if (f.inputFlags & 0x1)
        data.String(f.variable).I32(f.maxLength);
    data.U32(static_cast<uint32_t>(f.links.size()));
    // The four styles are shared by all links and written once; without links the zero count
    // stands alone.
    if (!f.links.empty())
        for (const StyleRecord& style : f.linkStyles)
            data.Append(StyleRecordFields(style));
    for (const LinkFields& link : f.links)
        data.U32(link.tagId);
    data.Code(f.scrollbar.category, f.scrollbar.kind, f.scrollbar.number)
        .Code(f.externalText.category, f.externalText.kind, f.externalText.number)
        .Code(f.spare.category, f.spare.kind, f.spare.number)
        .U8(f.scrollMode)
        .U8(f.smoothing);
    return data;
}

FolderBuilder& AddTextObject(FolderBuilder& owner, int32_t number, const TextObjectFields& fields,
                             const std::optional<FieldWriter>& data) {
    // A given record replaces only the data; the sub-folders below still follow the fields.
    FolderBuilder& object =
        owner.Record(kGraphicalCategory, kTextKind, number, data ? *data : TextObjectData(fields));
    AddHotSpotRecord(object, fields.hotSpot);
    // Two loops keep the maps together: links A and B give map A, map B, list A, list B.
    for (const LinkFields& link : fields.links)
        AddObjectEventMap(object, link.events);
    for (const LinkFields& link : fields.links)
        AddObjectEventList(object, link.events);
    return object;
}

} // namespace qrvbuild
