// Record writers of the page objects that decorate: the background (1,0) and the border (1,9).
#pragma once

#include "support/builder/ObjectWriters.h"

#include <cstdint>

namespace qrvbuild {

constexpr int16_t kBackgroundKind = 0;
constexpr int16_t kBorderKind = 9;

struct BackgroundFields {
    GraphicalObjectFields graphical;
    uint8_t kind = 0;
    uint32_t colour = 0xFFFFFF;
    uint32_t secondColour = 0xFFFFFF;
    uint8_t direction = 2;
};

struct BorderFields {
    GraphicalObjectFields graphical;
    uint8_t kind = 0;
    int16_t width = 1;
    int16_t radius = 0;
    uint32_t colour1 = 0xFFFFFF;
    uint32_t colour2 = 0;
    int16_t opacity = 256;
    CodeFields picture{-1, -1, 0};
};

// The graphical part, then the kind and only the colours and direction that kind stores.
FieldWriter BackgroundData(const BackgroundFields& fields);
// The graphical part, then every field of the border.
FieldWriter BorderData(const BorderFields& fields);
// The object in the owner's folder; the answered folder takes its children.
FolderBuilder& AddBackground(FolderBuilder& owner, int32_t number, const BackgroundFields& fields);
FolderBuilder& AddBorder(FolderBuilder& owner, int32_t number, const BorderFields& fields);

} // namespace qrvbuild
