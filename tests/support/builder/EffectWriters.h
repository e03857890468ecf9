// Writers of transition effect references: the effect's name and, when given, its property record, laid
// out as the stored records are.
#pragma once

#include "support/builder/FieldWriter.h"
#include "support/builder/FolderBuilder.h"

#include <cstdint>
#include <string>

namespace qrvbuild {

// A property record of category 3 and the given kind; kind -1 means the reference stores none.
struct EffectRecord {
    int16_t kind = -1;
    FieldWriter fields;
};

struct EffectReference {
    EffectReference() = default;
    EffectReference(const char* effectName) : name(effectName) {}
    EffectReference(std::string effectName) : name(std::move(effectName)) {}
    EffectReference(std::string effectName, EffectRecord effectRecord)
        : name(std::move(effectName)), record(std::move(effectRecord)) {}

    std::string name;
    EffectRecord record;
};

namespace effectkind {
constexpr int16_t kBlock = 7; // Block and Jigsaw
constexpr int16_t kBlind = 8;
constexpr int16_t kScroll = 9;
constexpr int16_t kFade = 10;
constexpr int16_t kPixel = 11;
constexpr int16_t kSlide = 27;
constexpr int16_t kZoom = 28;
constexpr int16_t kShape = 29;
} // namespace effectkind

// Colour 0xFFFFFFFF cross-fades; withColour false leaves the optional colour out.
EffectRecord FadeRecord(int16_t duration, int16_t steps, uint32_t colour = 0xFFFFFFFF,
                        bool withColour = true);
EffectRecord PixelRecord(uint32_t duration, uint8_t mode);
EffectRecord BlindRecord(int16_t count, uint8_t style, int16_t duration, uint8_t stationary,
                         uint8_t vertical);
EffectRecord BlockRecord(uint32_t columns, uint32_t rows, uint32_t duration, uint8_t order);
EffectRecord ScrollRecord(int32_t dx, int32_t dy, uint32_t duration, int16_t wipe);
EffectRecord SlideRecord(int32_t dx, int32_t dy, uint32_t duration);
// Every field is optional: fieldCount of them are written, in file order.
struct ShapeValues {
    uint8_t shape = 0;
    int16_t pointRatio = 256;
    int16_t points = 5;
    uint32_t columns = 1;
    uint32_t rows = 1;
    int32_t rotation = 0;
    uint32_t duration = 500;
};
EffectRecord ShapeRecord(const ShapeValues& values, int fieldCount = 7);
EffectRecord ZoomRecord(uint32_t duration, uint8_t anchor, int fieldCount = 2);

// The reference in the owner's next unnamed sub-folder: its name in the data record, then the property
// record in a sub-folder keyed by its class.
void AddEffectReference(FolderBuilder& owner, const EffectReference& reference);

} // namespace qrvbuild
