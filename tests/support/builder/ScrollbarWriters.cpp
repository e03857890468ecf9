/*
 * Writes a scroll bar's data record in the layout of the given file version, then its hot-spot
 * sub-folder.
 */
#include "support/builder/ScrollbarWriters.h"

namespace qrvbuild {

namespace {

FieldWriter& PutCode(FieldWriter& data, const CodeFields& code) {
    // Answers the same writer, so further fields can be chained on.
    return data.Code(code.category, code.kind, code.number);
}

} // namespace

FieldWriter ScrollbarData(const ScrollbarObjectFields& f, uint32_t version) {
    FieldWriter data;
    PutCode(data, f.target).I32(f.active);
    PutCode(data, f.up);
    PutCode(data, f.down);
    // The extra codes lie between the arrows and the thumb and shift all that follows: version
    // 0x100001 has them, 0x100002 does not.
    if (version <= kLastVersionWithScrollbarExtraCodes) {
        for (const CodeFields& code : f.extra)
            PutCode(data, code);
    }
    PutCode(data, f.thumb);
    PutCode(data, f.track);
    return data.F64(f.proportion).F64(f.position).U8(f.outline).U8(f.proportionalThumb);
}

FolderBuilder& AddScrollbar(FolderBuilder& owner, int32_t number, const ScrollbarObjectFields& fields,
                            uint32_t version, const std::optional<FieldWriter>& data) {
    // A given record replaces the whole data, so the version then has no effect; the hot spot
    // still comes from the fields.
    FolderBuilder& object = owner.Record(kGraphicalCategory, kScrollbarKind, number,
                                         data ? *data : ScrollbarData(fields, version));
    AddHotSpotRecord(object, fields.hotSpot);
    return object;
}

} // namespace qrvbuild
