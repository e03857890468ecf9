// Items of the internal chunked picture format from bytes: Open and every frame, in order and out of it,
// never crash, hang or read past the item.
#include "render/QRVInternalImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class KMemoryDecoder : public QRVInternalImageDecoder {
public:
    KMemoryDecoder(const uint8_t* data, size_t size, COLORREF key)
        : QRVInternalImageDecoder(1, key), m_Data(data), m_Size(size) {}

protected:
    uint32_t ItemSize() const override { return uint32_t(m_Size); }
    bool ReadBytes(uint32_t offset, uint32_t size, std::vector<uint8_t>& out) const override {
        if (size == 0 || offset > m_Size || size > m_Size - offset)
            return false;
        out.assign(m_Data + offset, m_Data + offset + size);
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KMemoryDecoder decoder(data, size, size % 2 ? 0x01000005u : QRVInternalImageDecoder::kNoKey);
    if (!decoder.Open(size % 3 == 0))
        return 0;
    uint32_t frames = 0, time = 0;
    decoder.GetFrameInfo(frames, time);
    for (uint32_t i = 0; i < frames && i < 64; ++i)
        decoder.ReadFrame(int32_t(i));
    decoder.ReadFrame(0);
    return 0;
}
