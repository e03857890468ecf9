// Record writers of sound objects (wave, MIDI, CD audio) with their resource child, small WAV files, and
// the track files of a compact disc.
#pragma once

#include "support/builder/FolderBuilder.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/ResourceWriters.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrvbuild {

constexpr int16_t kSoundCategory = 2;
constexpr int16_t kWaveKind = 0, kMidiKind = 1, kCDAudioKind = 2;

struct SoundObjectFields {
    uint8_t flags = 0;
    int16_t loops = 0;
    int32_t start = 0;
    int32_t end = -1;
    int16_t volume = 100;
    uint32_t fadeIn = 0;
    uint32_t fadeOut = 0;
    // How many of the optional fields (start .. fade out) are written: 0 to 5.
    int optionalFields = 5;
    std::vector<ObjectEvent> events;
    // The external file the resource child names; none when the path is empty.
    ResourceIdentifierFields resource{"", 1, 5};
};

FieldWriter SoundData(const SoundObjectFields& fields);
// The object (2,kind,number) in the owner's folder, with its events and an external resource child
// (4,0,number) when the fields name a file.
FolderBuilder& AddSoundObject(FolderBuilder& owner, int16_t kind, int32_t number,
                              const SoundObjectFields& fields);
// An event that runs when the object (2,kind,number) broadcasts the synchronization notice.
ObjectEvent OnSyncNotice(uint32_t notice, const CodeValue& source, std::vector<PageAction> actions);

// A PCM WAV file of the given samples (already in the format's bytes).
std::vector<uint8_t> WaveFileBytes(uint32_t rate, uint16_t bits, uint16_t channels,
                                   const std::vector<uint8_t>& data);
// A 16-bit PCM WAV file of the given interleaved samples.
std::vector<uint8_t> WaveFileBytes(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples);

// A Standard MIDI File of one track playing the notes one after another on a piano, at 120 quarters a minute
// and 480 ticks a quarter (a quarter lasts 500 ms); the file ends as the last note does.
struct TuneNote {
    uint8_t key = 60;
    uint16_t ticks = 480;
};
std::vector<uint8_t> MidiTuneBytes(const std::vector<TuneNote>& notes);

// Compact-disc stand-in: the track files trackNN.wav in `directory`, each a silent 11025 Hz 8-bit mono
// sound of the given length in CD frames (147 bytes a frame), 0 for a number left without a file; then
// `directory` becomes the CD-ROM drive D: of the drive map. False when a file cannot be written.
bool WriteCdTracks(const std::string& directory, const std::vector<uint32_t>& trackFrames);
// Takes every drive out of the drive map again.
void ForgetCdRomDrive();

} // namespace qrvbuild
