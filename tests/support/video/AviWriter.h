// Writes AVI files for tests, from the container's layout (RIFF lists, stream headers, idx1, the OpenDML
// indexes and AVIX parts), independently of the player's reader. Also broken files: cut short, no index.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinMM.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrvtest {

struct AviPaletteChange {
    uint8_t first = 0;
    std::vector<RGBQUAD> colours; // 1 to 256
};

struct AviVideoFrame {
    std::vector<uint8_t> data; // empty: a chunk of size 0, which repeats the frame before
    bool key = true;
    std::optional<AviPaletteChange> paletteBefore;
};

struct AviVideoTrack {
    uint32_t compression = BI_RGB; // biCompression and the stream's handler
    int32_t width = 0;
    int32_t height = 0; // negative: top-down rows (uncompressed only)
    uint16_t bitCount = 24;
    std::vector<RGBQUAD> colours;
    std::vector<uint8_t> extra; // after the colour table in strf
    uint32_t scale = 1;
    uint32_t rate = 15;
    std::vector<AviVideoFrame> frames;
};

struct AviAudioTrack {
    std::vector<uint8_t> format; // WAVEFORMATEX and its extra bytes (16 bytes for a bare PCM format)
    uint32_t scale = 1;
    uint32_t rate = 0;
    uint32_t sampleSize = 0;
    uint32_t initialFrames = 0;
    // Stream length in samples; 0: the bytes / sampleSize (or the chunk count when sampleSize is 0).
    uint32_t length = 0;
    // One chunk per video frame when there is video (extra chunks follow the last frame).
    std::vector<std::vector<uint8_t>> chunks;
};

enum class AviIndex { Idx1, Idx1Absolute, OpenDml, None };

struct AviFileSpec {
    uint32_t microSecPerFrame = 66666;
    std::optional<AviVideoTrack> video;
    std::optional<AviAudioTrack> audio;
    AviIndex index = AviIndex::Idx1;
    bool recLists = false;    // each frame's chunks in a LIST 'rec '
    size_t cutAt = 0;         // keep only this many bytes (0: all)
    size_t openDmlSplit = 0;  // OpenDML: frames in the first RIFF part, the rest in an AVIX part
};

std::vector<uint8_t> WriteAvi(const AviFileSpec& spec);
bool WriteAviFile(const std::string& path, const AviFileSpec& spec);

// A WAVEFORMATEX record with `extra` bytes after it (cbSize set), as strf stores it.
std::vector<uint8_t> WaveFormatBytes(const WAVEFORMATEX& format, const std::vector<uint8_t>& extra = {});

} // namespace qrvtest
