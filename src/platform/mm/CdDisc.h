// The compact disc of the "cdaudio" device: track files (trackNN.wav, .flac, .ogg or .mp3, any case) at
// the root of the drive map's first CD-ROM drive. The highest NN is the number of tracks, a number without
// a file is a data track of no length, and track 1 starts at 0:02:00 as on a pressed disc.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr uint32_t kCdFramesPerSecond = 75;
constexpr uint32_t kCdSamplesPerFrame = 588; // at 44100 Hz
constexpr uint32_t kCdFirstTrackFrame = 2 * kCdFramesPerSecond;
constexpr int kCdMostTracks = 99;

struct KCdTrack {
    std::string path;        // empty for a data track
    uint32_t startFrame = 0; // from the start of the disc, in 1/75 s
    uint32_t lengthFrames = 0;
};

struct KCdDisc {
    std::vector<KCdTrack> tracks; // track n at n - 1
    // The last track's start plus its length.
    uint32_t EndFrame() const;
};

// The number a track file's name gives ("Track07.FLAC" gives 7); 0 for any other name.
int TrackNumberOfName(const std::string& name);

// The disc over the files found: number -> (path, length in 44100 Hz frames). Each track takes the whole
// frames its sound needs.
KCdDisc LayOutCdDisc(const std::map<int, std::pair<std::string, uint64_t>>& files);

// Finds the first CD-ROM drive and its track files; false without a drive or without a readable track.
bool ReadCdDisc(KCdDisc& disc);
