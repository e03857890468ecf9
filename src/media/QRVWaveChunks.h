// The layout of a RIFF/WAVE resource as far as its first block shows it: the format record and where the
// data chunk lies.
#pragma once

#include <cstdint>
#include <vector>

struct QRVWaveLayout {
    // The fmt chunk, zero-filled to at least the 18 bytes of a format record.
    std::vector<uint8_t> format;
    uint32_t dataOffset = 0; // of the data chunk's first byte, from the start of the resource
    uint32_t dataLength = 0;
    bool formatWithoutData = false;
};

// Walks the RIFF header and chunks within `block` (the resource's first bytes). `resourceSize` bounds the
// RIFF size and the data. False when the header is not RIFF/WAVE, no fmt chunk fits in the block, or no
// data chunk follows it there.
bool ParseWaveLayout(const uint8_t* block, uint32_t blockSize, uint32_t resourceSize, QRVWaveLayout& layout);
