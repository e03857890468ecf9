#include "media/QRVWaveChunks.h"

#include "qrvfile/QRVFieldReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kRiff = 0x46464952;
constexpr uint32_t kWave = 0x45564157;
constexpr uint32_t kFmt = 0x20746d66;
constexpr uint32_t kData = 0x61746164;
constexpr uint32_t kFormatRecordBytes = 18;
constexpr uint16_t kPcmTag = 1;

class ChunkCursor {
public:
    ChunkCursor(const uint8_t* block, uint32_t size) : m_block(block), m_size(size) {}

    bool ReadWord(uint32_t& value) {
        if (Left() < 4)
            return false;
        value = LittleEndianValue<uint32_t>(m_block + m_at);
        m_at += 4;
        return true;
    }
    // A chunk's bytes and its pad byte when its size is odd.
    bool Skip(uint32_t chunkSize) {
        const uint64_t step = uint64_t(chunkSize) + (chunkSize & 1);
        if (step > Left())
            return false;
        m_at += static_cast<uint32_t>(step);
        return true;
    }
    // Walks to the chunk with this id; answers its size with the cursor on its first byte.
    bool FindChunk(uint32_t wanted, uint32_t& size) {
        uint32_t id = 0;
        while (ReadWord(id) && ReadWord(size)) {
            if (id == wanted)
                return true;
            if (!Skip(size))
                return false;
        }
        return false;
    }
    uint32_t Left() const { return m_size - m_at; }
    uint32_t At() const { return m_at; }
    const uint8_t* Here() const { return m_block + m_at; }

private:
    const uint8_t* m_block;
    uint32_t m_size;
    uint32_t m_at = 0;
};

// A compressed format's extra bytes are only what the chunk holds; PCM has none.
void FitExtraBytes(std::vector<uint8_t>& format, uint32_t chunkSize) {
    const uint16_t tag = LittleEndianValue<uint16_t>(format.data());
    uint16_t extra = LittleEndianValue<uint16_t>(format.data() + 16);
    const uint32_t room = chunkSize > kFormatRecordBytes ? chunkSize - kFormatRecordBytes : 0;
    if (tag == kPcmTag)
        extra = 0;
    extra = static_cast<uint16_t>(std::min<uint32_t>(extra, room));
    format[16] = static_cast<uint8_t>(extra & 0xFF);
    format[17] = static_cast<uint8_t>(extra >> 8);
}

} // namespace

bool ParseWaveLayout(const uint8_t* block, uint32_t blockSize, uint32_t resourceSize, QRVWaveLayout& layout) {
    layout = QRVWaveLayout();
    if (!block)
        return false;
    ChunkCursor cursor(block, blockSize);
    uint32_t id = 0, riffSize = 0, form = 0;
    if (!cursor.ReadWord(id) || !cursor.ReadWord(riffSize) || !cursor.ReadWord(form))
        return false;
    if (id != kRiff || form != kWave || riffSize > resourceSize)
        return false;
    uint32_t size = 0;
    if (!cursor.FindChunk(kFmt, size) || size >= cursor.Left())
        return false;
    layout.format.assign(std::max(size, kFormatRecordBytes), 0);
    std::memcpy(layout.format.data(), cursor.Here(), size);
    FitExtraBytes(layout.format, size);
    if (!cursor.Skip(size) || !cursor.FindChunk(kData, size) || size > riffSize) {
        layout.formatWithoutData = true;
        return false;
    }
    layout.dataOffset = cursor.At();
    // Data that the header claims past the resource's end is cut to what the resource holds.
    layout.dataLength =
        std::min(size, resourceSize > layout.dataOffset ? resourceSize - layout.dataOffset : 0u);
    return true;
}
