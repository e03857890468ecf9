// The AVI container read into memory: the main header, each stream's header, format and name, and where
// each of its chunks lies (from the OpenDML indexes, else idx1, else a scan of the movi lists), with the
// palette changes of video streams. Only the chunk list is kept; chunk data is read when asked for.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Bytes at offsets of a file or a memory block.
class KAviByteSource {
public:
    virtual ~KAviByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly `size` bytes at `offset`, or false.
    virtual bool Read(uint64_t offset, void* buffer, size_t size) = 0;
};

std::unique_ptr<KAviByteSource> MakeMemoryByteSource(const uint8_t* data, size_t size);
// Owns the descriptor.
std::unique_ptr<KAviByteSource> MakeFileByteSource(int descriptor);

struct KAviMainHeader {
    DWORD microSecPerFrame = 0;
    DWORD maxBytesPerSec = 0;
    DWORD paddingGranularity = 0;
    DWORD flags = 0;
    DWORD totalFrames = 0;
    DWORD initialFrames = 0;
    DWORD streams = 0;
    DWORD suggestedBufferSize = 0;
    DWORD width = 0;
    DWORD height = 0;
};

struct KAviStreamHeader {
    DWORD type = 0;
    DWORD handler = 0;
    DWORD flags = 0;
    WORD priority = 0;
    WORD language = 0;
    DWORD initialFrames = 0;
    DWORD scale = 0;
    DWORD rate = 0;
    DWORD start = 0;
    DWORD length = 0;
    DWORD suggestedBufferSize = 0;
    DWORD quality = 0;
    DWORD sampleSize = 0;
    int16_t frame[4] = {0, 0, 0, 0};
};

struct KAviChunk {
    uint64_t offset = 0; // of the data, after the 8-byte chunk header
    uint32_t size = 0;
    bool key = false;
};

// A palette change chunk: it applies from the frame that follows it in the stream.
struct KAviPaletteChange {
    uint32_t frame = 0;
    std::vector<uint8_t> data;
};

struct KAviStreamData {
    KAviStreamHeader header;
    std::vector<uint8_t> format;
    std::string name;
    std::vector<KAviChunk> chunks;
    std::vector<KAviPaletteChange> paletteChanges;
    // Byte offset of each chunk's data in the stream's concatenated data, and their total.
    std::vector<uint64_t> chunkStarts;
    uint64_t totalBytes = 0;
};

struct KAviContainer {
    KAviMainHeader main;
    std::vector<KAviStreamData> streams;
    bool hasIndex = false;
    std::unique_ptr<KAviByteSource> source;
};

// Null when the bytes are not a RIFF AVI file with at least one stream header.
std::unique_ptr<KAviContainer> ReadAviContainer(std::unique_ptr<KAviByteSource> source);

// Streams are numbered in chunk ids by two hexadecimal digits ("01wb"); -1 when these are not digits.
int AviStreamNumberOfChunkId(uint32_t chunkId);
