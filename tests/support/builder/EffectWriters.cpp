/*
 * Builds the property records of transition effects and attaches them to a folder. Each record
 * function writes its fields in stored order and pairs them with the effect's kind number.
 * AddEffectReference then stores the effect's name and, if there is one, the record. Records with
 * optional fields are written whole and then cut, so a test can produce the shorter forms.
 */
#include "support/builder/EffectWriters.h"

namespace qrvbuild {

namespace {

constexpr int16_t kPropertiesCategory = 3;

EffectRecord Record(int16_t kind, const FieldWriter& fields) {
    return EffectRecord{kind, fields};
}

// The record cut after its first count fields.
FieldWriter FirstFields(const FieldWriter& fields, int count) {
    // Boundaries()[count - 1] is the offset where the last wanted field ends. For a zoom record
    // the boundaries are 4 and 5, so a count of 1 keeps 4 bytes. Zero or less gives an empty
    // record; count must not exceed the number of fields.
    return fields.Truncated(count <= 0 ? 0 : fields.Boundaries()[size_t(count) - 1]);
}

} // namespace

EffectRecord FadeRecord(int16_t duration, int16_t steps, uint32_t colour, bool withColour) {
    FieldWriter fields;
    fields.U16(uint16_t(duration)).U16(uint16_t(steps));
    // The colour comes last, so leaving it out simply shortens the record from 8 bytes to 4.
    if (withColour)
        fields.U32(colour);
    return Record(effectkind::kFade, fields);
}

EffectRecord PixelRecord(uint32_t duration, uint8_t mode) {
    return Record(effectkind::kPixel, FieldWriter().U32(duration).U8(mode));
}

EffectRecord BlindRecord(int16_t count, uint8_t style, int16_t duration, uint8_t stationary,
                         uint8_t vertical) {
    return Record(
        effectkind::kBlind,
        FieldWriter().U16(uint16_t(count)).U8(style).U16(uint16_t(duration)).U8(stationary).U8(vertical));
}

EffectRecord BlockRecord(uint32_t columns, uint32_t rows, uint32_t duration, uint8_t order) {
    return Record(effectkind::kBlock, FieldWriter().U32(columns).U32(rows).U32(duration).U8(order));
}

EffectRecord ScrollRecord(int32_t dx, int32_t dy, uint32_t duration, int16_t wipe) {
    return Record(effectkind::kScroll, FieldWriter().I32(dx).I32(dy).U32(duration).U16(uint16_t(wipe)));
}

EffectRecord SlideRecord(int32_t dx, int32_t dy, uint32_t duration) {
    return Record(effectkind::kSlide, FieldWriter().I32(dx).I32(dy).U32(duration));
}

EffectRecord ShapeRecord(const ShapeValues& v, int fieldCount) {
    FieldWriter fields;
    fields.U8(v.shape)
        .U16(uint16_t(v.pointRatio))
        .U16(uint16_t(v.points))
        .U32(v.columns)
        .U32(v.rows)
        .I32(v.rotation)
        .U32(v.duration);
    // The fields end at 1, 3, 5, 9, 13, 17 and 21 bytes, so a fieldCount of 3 keeps the first 5.
    return Record(effectkind::kShape, FirstFields(fields, fieldCount));
}

EffectRecord ZoomRecord(uint32_t duration, uint8_t anchor, int fieldCount) {
    FieldWriter fields;
    fields.U32(duration).U8(anchor);
    return Record(effectkind::kZoom, FirstFields(fields, fieldCount));
}

void AddEffectReference(FolderBuilder& owner, const EffectReference& reference) {
    FolderBuilder& folder = owner.Anonymous();
    folder.Data(FieldWriter().String(reference.name));
    // A negative kind marks a reference without properties: the folder then holds only the name.
    if (reference.record.kind >= 0)
        folder.NamedClass(kPropertiesCategory, reference.record.kind).Data(reference.record.fields);
}

} // namespace qrvbuild
