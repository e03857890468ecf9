// FLI and FLC animations from bytes: the header, every frame forward, and the ways back (restart and the
// ring frame); any input gives frames or a refusal, never a read outside it or a write outside the picture.
#include "media/KXFlic.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<uint8_t> image(data, data + size);
    KXFlic flic;
    if (!flic.Open(image.data(), uint32_t(image.size()))) {
        return 0;
    }
    uint32_t count = 0, time = 0;
    flic.GetTiming(count, time);
    if (time == 0) {
        __builtin_trap();
    }
    int32_t frameTime = -1;
    const uint32_t last = count - 1;
    for (uint32_t n : {last, 0u, last / 2, last, 1u, count}) {
        if (!flic.DecodeFrame(n, frameTime) && n < count) {
            break;
        }
    }
    return 0;
}
