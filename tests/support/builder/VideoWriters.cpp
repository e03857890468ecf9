/*
 * Builds the binary records of a video object and a video action for test publications; AddVideo
 * puts the field bytes from VideoData and the hot-spot record in an unnamed sub-folder, while the
 * file resource hangs from the numbered folder itself.
 */
#include "support/builder/VideoWriters.h"

#include "support/builder/ResourceWriters.h"

namespace qrvbuild {

FieldWriter VideoData(const VideoObjectFields& fields) {
    FieldWriter f;
    f.U16(fields.flags).U16(static_cast<uint16_t>(fields.repeats)).U32(fields.colourKey);
    // Without this byte the record ends right after the colour key, at eight bytes instead of
    // nine.
    if (fields.writeNoSound)
        f.U8(fields.noSound);
    return f;
}

FolderBuilder& AddVideo(FolderBuilder& owner, int32_t number, const VideoObjectFields& fields, int16_t kind) {
    FolderBuilder& object = owner.Record(kGraphicalCategory, kind, number, FieldWriter());
    FolderBuilder& video = object.Anonymous();
    video.Data(VideoData(fields));
    AddHotSpotRecord(video, fields.hotSpot);
    if (!fields.resource.path.empty())
        AddExternalResourceObject(object, number, fields.resource);
    return object;
}

PageAction VideoAction(int32_t number, uint32_t code, int32_t first, int32_t second, uint32_t version,
                       uint32_t delay) {
    ActionHeader header;
    header.target = CodeValue{kGraphicalCategory, kVideoKind, number};
    header.code = code;
    FieldWriter record = ActionBase(header, version);
    VideoFields(record, first, second);
    return {eventkind::kVideo, record, delay};
}

} // namespace qrvbuild
