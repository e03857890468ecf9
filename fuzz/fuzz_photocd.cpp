// Photo CD image pacs from bytes: the input as it stands, and the input spread over a whole image pac (its
// first byte the orientation), give a false answer or a whole upright picture, never a crash or a read
// past the input.
#include "render/QRVPhotoCdDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QRVPhotoCdPicture picture;
    decodePhotoCdBase(data, size, picture);
    if (size == 0)
        return 0;
    constexpr size_t kImagePacBytes = 96 * 2048 + 768 * 512 * 3 / 2;
    std::vector<uint8_t> pac(kImagePacBytes);
    for (size_t i = 0; i < pac.size(); ++i)
        pac[i] = data[i % size];
    std::memcpy(pac.data() + 2048, "PCD_IPI", 7);
    pac[0xE02] = data[0];
    if (!decodePhotoCdBase(pac.data(), pac.size(), picture))
        __builtin_trap();
    if (picture.width * picture.height != 768 * 512 || picture.bgr.size() != size_t(768) * 512 * 3)
        __builtin_trap();
    return 0;
}
