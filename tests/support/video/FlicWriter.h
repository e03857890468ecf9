// FLI and FLC files for tests, byte by byte from the format: the 128-byte header, frame chunks and their
// sub-chunks. Nothing is encoded here: callers give each sub-chunk's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qrvtest {

using FlicBytes = std::vector<uint8_t>;

struct FlicHeader {
    bool flc = true;
    uint16_t width = 8;
    uint16_t height = 4;
    uint32_t speed = 67;
    uint16_t depth = 8;
    uint16_t flags = 3;
    uint16_t magic = 0; // 0: the magic of FLI or FLC
    int32_t frames = -1; // -1: the frames given, less one when the last is the ring frame
};

// A sub-chunk: its size, type and data.
FlicBytes FlicChunk(uint16_t type, const FlicBytes& data);
// A frame chunk holding the sub-chunks.
FlicBytes FlicFrame(const std::vector<FlicBytes>& chunks);
// The whole file; `ring` says that the last frame is the ring frame (not counted). For FLC the second frame
// offset names the second frame given.
FlicBytes FlicFile(const FlicHeader& header, const std::vector<FlicBytes>& frames, bool ring = false);

// An FLC animation of 8-bit pictures (top-down rows of indices, width bytes each): a 256-colour palette
// chunk and a byte-run chunk in every frame, and a ring frame that shows the first picture again.
FlicBytes WriteFlc(uint16_t width, uint16_t height, uint32_t speedMs, const std::vector<uint8_t>& paletteRgb,
                   const std::vector<std::vector<uint8_t>>& pictures);

// Little-endian pieces for building sub-chunk data.
void PutWord(FlicBytes& out, uint16_t value);
void PutBytes(FlicBytes& out, std::initializer_list<int> bytes);

} // namespace qrvtest
