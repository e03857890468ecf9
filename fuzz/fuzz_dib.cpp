// Views arbitrary bytes as a packed DIB (the form every imported picture takes) and reads every pixel,
// builds its mask and packs it again.
#include "render/QRVDIB.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x40000)
        return 0;
    // A block of global memory is aligned; the fuzzer's bytes need not be.
    std::unique_ptr<uint32_t[]> block(new uint32_t[size / 4 + 1]);
    std::memcpy(block.get(), data, size);
    QRVDIB dib(block.get(), size);
    if (dib.IsEmpty())
        return 0;
    unsigned sum = 0;
    for (int32_t y = 0; y < dib.GetHeight(); ++y)
        for (int32_t x = 0; x < dib.GetWidth(); ++x)
            if (const uint8_t* p = dib.GetPixelAddress(x, y))
                sum += *p;
    QRVDIB mask;
    mask.CreateMask(dib.GetHeader());
    mask.BuildMask(dib, size > 0 ? COLORREF(data[0]) : 0);
    const std::vector<uint8_t> packed = dib.ToPackedGlobal();
    // Keeps the reads from being optimised away.
    static volatile size_t sink;
    sink = sum + packed.size();
    return 0;
}
