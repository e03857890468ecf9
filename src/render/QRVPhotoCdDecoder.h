// The Base image (768 × 512) of a Photo CD image pac: its PhotoYCC samples converted to RGB and turned
// upright by the orientation the image pac records. Used by the Photo CD access library beside the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct QRVPhotoCdPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr; // rows top first, blue, green, red a pixel, no padding
};

// Whether the bytes start like an image pac (its signature in the second sector) and hold the whole Base
// image.
bool isPhotoCdImagePac(const uint8_t* bytes, size_t size);
// False for anything that is not such an image pac.
bool decodePhotoCdBase(const uint8_t* bytes, size_t size, QRVPhotoCdPicture& picture);
