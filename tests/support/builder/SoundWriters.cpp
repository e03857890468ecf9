#include "support/builder/SoundWriters.h"

#include "support/builder/EventRecords.h"

#include "platform/WinBase.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qrvbuild {

FieldWriter SoundData(const SoundObjectFields& fields) {
    FieldWriter f;
    f.U8(fields.flags).U16(static_cast<uint16_t>(fields.loops));
    const int count = fields.optionalFields;
    if (count > 0)
        f.I32(fields.start);
    if (count > 1)
        f.I32(fields.end);
    if (count > 2)
        f.U16(static_cast<uint16_t>(fields.volume));
    if (count > 3)
        f.U32(fields.fadeIn);
    if (count > 4)
        f.U32(fields.fadeOut);
    return f;
}

FolderBuilder& AddSoundObject(FolderBuilder& owner, int16_t kind, int32_t number,
                              const SoundObjectFields& fields) {
    FolderBuilder& object = owner.Record(kSoundCategory, kind, number, SoundData(fields));
    AddObjectEvents(object, fields.events);
    if (!fields.resource.path.empty()) {
        FolderBuilder& resource =
            object.Record(kResourceCategory, kExternalResourceKind, number, FieldWriter().U32(0));
        AddResourceIdentifier(resource, ResourceIdentifierRecord(fields.resource));
    }
    return object;
}

ObjectEvent OnSyncNotice(uint32_t notice, const CodeValue& source, std::vector<PageAction> actions) {
    return {std::move(actions), eventkind::kSynchronization, SynchronizationTriggerRecord(notice, source)};
}

std::vector<uint8_t> WaveFileBytes(uint32_t rate, uint16_t bits, uint16_t channels,
                                   const std::vector<uint8_t>& data) {
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    FieldWriter f;
    f.Bytes("RIFF").U32(static_cast<uint32_t>(36 + data.size())).Bytes("WAVE");
    f.Bytes("fmt ").U32(16).U16(1).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
    f.Bytes("data").U32(static_cast<uint32_t>(data.size())).Bytes(data.data(), data.size());
    if (data.size() & 1)
        f.U8(0);
    return f.Data();
}

bool WriteCdTracks(const std::string& directory, const std::vector<uint32_t>& trackFrames) {
    for (size_t i = 0; i < trackFrames.size(); ++i) {
        if (trackFrames[i] == 0)
            continue;
        char name[32];
        std::snprintf(name, sizeof(name), "track%02zu.wav", i + 1);
        const std::vector<uint8_t> file =
            WaveFileBytes(11025, 8, 1, std::vector<uint8_t>(size_t(trackFrames[i]) * 147, 0x80));
        std::ofstream out(directory + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out)
            return false;
    }
    ::setenv("QRV_DRIVES", ("D=" + directory + ":cdrom").c_str(), 1);
    ReloadPathEnvironment();
    return true;
}

void ForgetCdRomDrive() {
    ::unsetenv("QRV_DRIVES");
    ReloadPathEnvironment();
}

} // namespace qrvbuild
