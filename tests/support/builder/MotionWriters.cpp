/*
 * Encodes animation controllers and slideshows and adds them to their owner's folder. Each Add
 * function first stores the object's data record under its code, then fills the folder that Record
 * answers with sub-folders: events for a controller, the hot spot and effects for a slideshow.
 */
#include "support/builder/MotionWriters.h"

namespace qrvbuild {

FieldWriter AnimationControllerData(const AnimationControllerFields& f) {
    FieldWriter data;
    // An override changes only the number; all points are still written, so count and path can
    // disagree.
    data.U32(f.pointCount ? *f.pointCount : static_cast<uint32_t>(f.path.size()));
    for (const PathPoint& point : f.path)
        data.I32(point.x).I32(point.y).U16(point.time).U16(point.value);
    data.U8(f.mode)
        .U16(uint16_t(f.speed))
        .U16(uint16_t(f.flyInAngle))
        .U16(uint16_t(f.flyOutAngle))
        .U16(uint16_t(f.bounceCount))
        .U16(uint16_t(f.flyInTime))
        .U16(uint16_t(f.flyOutTime));
    return data;
}

FolderBuilder& AddAnimationController(FolderBuilder& owner, int32_t number,
                                      const AnimationControllerFields& fields,
                                      const std::optional<FieldWriter>& data) {
    // Given data replaces the record alone; the events below still come from the fields.
    FolderBuilder& controller = owner.Record(kAnimationControllerCategory, kAnimationControllerKind, number,
                                             data ? *data : AnimationControllerData(fields));
    AddObjectEvents(controller, fields.events);
    return controller;
}

FieldWriter SlideshowData(const SlideshowFields& f) {
    FieldWriter data;
    data.U16(f.flags).U16(uint16_t(f.repeat)).U16(uint16_t(f.slides.size()));
    // All delays come before all codes: two slides give delay 0, delay 1, code 0, code 1.
    for (const SlideFields& slide : f.slides)
        data.U32(slide.delay);
    for (const SlideFields& slide : f.slides)
        data.Code(slide.resource.category, slide.resource.kind, slide.resource.number);
    return data;
}

FolderBuilder& AddSlideshow(FolderBuilder& owner, int32_t number, const SlideshowFields& fields,
                            std::optional<size_t> effectCount) {
    FolderBuilder& object = owner.Record(kGraphicalCategory, kSlideshowKind, number, SlideshowData(fields));
    AddHotSpotRecord(object, fields.hotSpot);
    const size_t effects = effectCount ? *effectCount : fields.slides.size();
    // effectCount can only lower the number: 5 with three slides adds three references, 0 adds
    // none.
    for (size_t index = 0; index < effects && index < fields.slides.size(); ++index)
        AddEffectReference(object, fields.slides[index].effect);
    return object;
}

} // namespace qrvbuild
