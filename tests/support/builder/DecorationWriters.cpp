/*
 * Builds the records of backgrounds and borders and hangs them under an owner folder. Both kinds
 * go through AddDecoration, which stores the record first and then adds the graphical sub-folders
 * to the new object.
 */
#include "support/builder/DecorationWriters.h"

namespace qrvbuild {

FieldWriter BackgroundData(const BackgroundFields& f) {
    FieldWriter data = GraphicalData(f.graphical);
    data.U8(f.kind);
    // The record's length depends on the kind: after the graphical part, kind 1 takes 5 bytes,
    // kind 2 takes 10, and others just the kind byte.
    if (f.kind == 1 || f.kind == 2)
        data.U32(f.colour);
    if (f.kind == 2)
        data.U32(f.secondColour).U8(f.direction);
    return data;
}

FieldWriter BorderData(const BorderFields& f) {
    FieldWriter data = GraphicalData(f.graphical);
    // Unlike the background, the layout is fixed at 23 bytes after the graphical part, whatever
    // the kind.
    data.U8(f.kind)
        .U16(uint16_t(f.width))
        .U16(uint16_t(f.radius))
        .U32(f.colour1)
        .U32(f.colour2)
        .U16(uint16_t(f.opacity))
        .Code(f.picture.category, f.picture.kind, f.picture.number);
    return data;
}

namespace {

FolderBuilder& AddDecoration(FolderBuilder& owner, int16_t kind, int32_t number, const FieldWriter& data,
                             const GraphicalObjectFields& graphical) {
    FolderBuilder& object = owner.Record(kGraphicalCategory, kind, number, data);
    AddGraphicalSubFolders(object, graphical);
    return object;
}

} // namespace

FolderBuilder& AddBackground(FolderBuilder& owner, int32_t number, const BackgroundFields& fields) {
    return AddDecoration(owner, kBackgroundKind, number, BackgroundData(fields), fields.graphical);
}

FolderBuilder& AddBorder(FolderBuilder& owner, int32_t number, const BorderFields& fields) {
    return AddDecoration(owner, kBorderKind, number, BorderData(fields), fields.graphical);
}

} // namespace qrvbuild
