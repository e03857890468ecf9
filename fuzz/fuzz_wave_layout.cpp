// The RIFF/WAVE walk of a resource's first block: any bytes, any claimed resource size.
#include "media/QRVWaveChunks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    uint32_t resourceSize = 0;
    std::memcpy(&resourceSize, data, 4);
    QRVWaveLayout layout;
    if (ParseWaveLayout(data + 4, static_cast<uint32_t>(size - 4), resourceSize, layout) &&
        (layout.format.size() < 18 || layout.dataOffset > size - 4))
        __builtin_trap();
    return 0;
}
