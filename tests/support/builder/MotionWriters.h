// Record writers of the objects that move and change: animation controllers (paths, fly-ins and
// fly-outs, bounces) and slideshows of pictures with a transition into each slide.
#pragma once

#include "support/builder/EffectWriters.h"
#include "support/builder/FieldWriter.h"
#include "support/builder/FolderBuilder.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/ObjectWriters.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qrvbuild {

constexpr int16_t kAnimationControllerCategory = 0;
constexpr int16_t kAnimationControllerKind = 9;
constexpr int16_t kSlideshowKind = 8;

struct PathPoint {
    int32_t x = 0, y = 0;
    uint16_t time = 0;
    uint16_t value = 0;
};

struct AnimationControllerFields {
    std::vector<PathPoint> path;
    // When set, the count written before the points instead of their number.
    std::optional<uint32_t> pointCount;
    uint8_t mode = 0;
    int16_t speed = 1;
    int16_t flyInAngle = 0, flyOutAngle = 0;
    int16_t bounceCount = -1;
    int16_t flyInTime = 1000, flyOutTime = 1000;
    std::vector<ObjectEvent> events;
};

// The data record: the path, then mode, speed, both angles, the bounce count and both times.
FieldWriter AnimationControllerData(const AnimationControllerFields& fields);
// The controller (0,9,number) in the owner's folder (the object it moves), with its events.
FolderBuilder& AddAnimationController(FolderBuilder& owner, int32_t number,
                                      const AnimationControllerFields& fields,
                                      const std::optional<FieldWriter>& data = std::nullopt);

struct SlideFields {
    uint32_t delay = 1000;
    CodeFields resource{-1, -1, -1};
    EffectReference effect;
};

struct SlideshowFields {
    HotSpotFields hotSpot;
    uint16_t flags = 1;
    int16_t repeat = 0;
    std::vector<SlideFields> slides;
};

// The fields after the hot-spot record: flags, repeat, count, the delays and the slide codes.
FieldWriter SlideshowData(const SlideshowFields& fields);
// A slideshow (1,8,number): its data record, the hot-spot sub-folder, then one effect reference per slide
// (effectCount of them when given); the slides' resource objects go into the answered folder.
FolderBuilder& AddSlideshow(FolderBuilder& owner, int32_t number, const SlideshowFields& fields,
                            std::optional<size_t> effectCount = std::nullopt);

} // namespace qrvbuild
