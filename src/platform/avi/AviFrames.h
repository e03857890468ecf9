// Whole frames of an AVI video stream as packed, bottom-up DIBs of 8, 16, 24 or 32 bits: uncompressed
// frames by our own code, compressed ones by libavcodec (found by the stream's compression code), each
// decoded forward from the key frame at or before it, converted by libswscale.
#pragma once

#include "platform/WinGdi.h"
#include "platform/avi/AviContainer.h"

#include <cstdint>
#include <memory>
#include <string>

class KAviFrameDecoder {
public:
    // Null when the stream is not video, has no frames, its frames break the size caps, `wanted` is not a
    // BI_RGB request of 8, 16, 24 or 32 bits (null asks for 24), or no decoder exists for its compression.
    static std::unique_ptr<KAviFrameDecoder> Create(KAviContainer& container, size_t stream,
                                                    const BITMAPINFOHEADER* wanted);
    virtual ~KAviFrameDecoder() = default;

    // The packed DIB of frame `index` (valid until the next call), or null.
    virtual const uint8_t* Frame(uint32_t index) = 0;
    virtual size_t PackedSize() const = 0;
};

// The libavcodec decoder's name for a video compression code, case aside (cvid, MSVC, IV50, RLE8, ...), or
// "" for one we have no decoder for. BI_RGB frames are ours and have no name here.
std::string AviVideoDecoderName(uint32_t compression);

// Whether a frame of this header lies within the size caps (sides 1 to 32768, at most 512 MiB of bits).
bool AviFrameWithinCaps(int64_t width, int64_t height, int bitCount);
