/*
 * Writes sound objects into folders, builds WAV and MIDI files in memory and puts CD track files
 * on disk. The WaveFileBytes for 16-bit samples turns them into bytes and passes these to the
 * other one, which WriteCdTracks uses as well. The drive map is set through an environment
 * variable of the whole process, so what WriteCdTracks sets stays in force for later code until
 * ForgetCdRomDrive removes it.
 */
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
    // The optional fields can only be left off from the end: a count of 3 writes start, end and
    // volume, and no fade times.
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
        // The resource reuses the sound's number; the keys still differ, as the category is 4 here
        // and 2 for the sound.
        FolderBuilder& resource =
            object.Record(kResourceObjectCategory, kExternalResourceKind, number, FieldWriter().U32(0));
        AddResourceIdentifier(resource, ResourceIdentifierRecord(fields.resource));
    }
    return object;
}

ObjectEvent OnSyncNotice(uint32_t notice, const CodeValue& source, std::vector<PageAction> actions) {
    return {std::move(actions), eventkind::kSynchronization, SynchronizationTriggerRecord(notice, source)};
}

std::vector<uint8_t> WaveFileBytes(uint32_t rate, uint16_t bits, uint16_t channels,
                                   const std::vector<uint8_t>& data) {
    // Bytes of one sample across all channels: 2 channels of 16 bits give 4, and at 44100 Hz a
    // byte rate of 176400.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    FieldWriter f;
    // The 36 is what follows the size field before the samples: 4 for WAVE, 24 for the format
    // chunk and 8 for the data chunk's header.
    f.Bytes("RIFF").U32(static_cast<uint32_t>(36 + data.size())).Bytes("WAVE");
    f.Bytes("fmt ").U32(16).U16(1).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
    f.Bytes("data").U32(static_cast<uint32_t>(data.size())).Bytes(data.data(), data.size());
    // RIFF chunks start at even offsets, so odd data gets a pad byte that the data chunk's size
    // does not count.
    if (data.size() & 1)
        f.U8(0);
    return f.Data();
}

std::vector<uint8_t> WaveFileBytes(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> data;
    data.reserve(samples.size() * 2);
    for (const int16_t sample : samples) {
        // Low byte first, taken from the unsigned bit pattern: -2 is 0xFFFE and is stored as FE
        // FF.
        const auto bits = static_cast<uint16_t>(sample);
        data.insert(data.end(), {static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>(bits >> 8)});
    }
    return WaveFileBytes(rate, 16, channels, data);
}

namespace {

// A MIDI delta time: seven bits a byte, most significant first, the high bit set on all but the last.
void PutDelta(std::vector<uint8_t>& out, uint32_t ticks) {
    uint8_t bytes[5];
    int count = 0;
    // Collects the groups lowest first, then writes them backwards: 480 becomes 83 60. The loop
    // runs at least once, so 0 still gives one byte, and five bytes are enough for 32 bits.
    do {
        bytes[count++] = static_cast<uint8_t>(ticks & 0x7F);
        ticks >>= 7;
    } while (ticks != 0);
    while (count-- > 0)
        out.push_back(static_cast<uint8_t>(bytes[count] | (count > 0 ? 0x80 : 0)));
}

} // namespace

std::vector<uint8_t> MidiTuneBytes(const std::vector<TuneNote>& notes) {
    std::vector<uint8_t> events;
    for (const TuneNote& note : notes) {
        // The note starts at once, with delta 0, and its length is the delta before the note-off,
        // so notes neither overlap nor leave gaps.
        events.insert(events.end(), {0x00, 0x90, note.key, 100});
        PutDelta(events, note.ticks);
        events.insert(events.end(), {0x80, note.key, 0});
    }
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    // Format 0, one track, 480 ticks a quarter; sizes are big-endian.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<uint8_t>(events.size() >> shift));
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

bool WriteCdTracks(const std::string& directory, const std::vector<uint32_t>& trackFrames) {
    for (size_t i = 0; i < trackFrames.size(); ++i) {
        // The number is still used up: {100, 0, 50} writes track01.wav and track03.wav.
        if (trackFrames[i] == 0)
            continue;
        char name[32];
        std::snprintf(name, sizeof(name), "track%02zu.wav", i + 1);
        // In unsigned 8-bit sound 0x80 is the middle level, thus silence. 147 bytes at 11025 Hz
        // last 1/75 of a second, so 75 frames make a second.
        const std::vector<uint8_t> file =
            WaveFileBytes(11025, 8, 1, std::vector<uint8_t>(size_t(trackFrames[i]) * 147, 0x80));
        std::ofstream out(directory + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // Leaves before the environment is touched, so the drive map stays as it was; tracks
        // already written remain on disk.
        if (!out)
            return false;
    }
    ::setenv("QRV_DRIVES", ("D=" + directory + ":cdrom").c_str(), 1);
    // Comes after the variable is set, so that the reload meets the new value.
    ReloadPathEnvironment();
    return true;
}

void ForgetCdRomDrive() {
    ::unsetenv("QRV_DRIVES");
    ReloadPathEnvironment();
}

} // namespace qrvbuild
