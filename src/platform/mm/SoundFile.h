// Sound files (WAV, FLAC, Ogg Vorbis, MPEG layer 3) read through libavformat and libavcodec as 44100 Hz
// stereo 16-bit frames, as the compact-disc stand-in plays its track files. The container is the one the
// file's name says; nothing else is probed, and bytes come only through our own file calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KSoundFileReader {
public:
    // A Windows path through the drive map; null when the file cannot be read or is not a sound of the
    // kind its extension names (.wav, .flac, .ogg, .mp3, any case).
    static std::unique_ptr<KSoundFileReader> OpenFile(const std::string& path);
    // The same over bytes in memory; `extension` as in a name ("wav").
    static std::unique_ptr<KSoundFileReader> OpenBytes(std::vector<uint8_t> bytes,
                                                       const std::string& extension);
    ~KSoundFileReader();
    KSoundFileReader(const KSoundFileReader&) = delete;
    KSoundFileReader& operator=(const KSoundFileReader&) = delete;

    // The length the file states, in 44100 Hz frames.
    uint64_t LengthFrames() const;
    // The next Read starts at this frame.
    bool Seek(uint64_t frame);
    // Up to `frames` stereo frames (interleaved); fewer only at the end of the sound or when it cannot be
    // decoded further.
    size_t Read(int16_t* stereo, size_t frames);

    struct Impl;

private:
    explicit KSoundFileReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};

// Whether a name's extension is one of the sound file kinds above (case ignored); gives it lower-cased.
bool SoundFileExtension(const std::string& name, std::string& extension);
