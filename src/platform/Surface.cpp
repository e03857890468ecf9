/*
 * Changes a surface's size by building a second pixel buffer and swapping it in only once it is
 * filled, so a refused size leaves the old picture whole.
 */
#include "platform/Surface.h"

#include <algorithm>
#include <cstring>

bool KSurface::Resize(int32_t newWidth, int32_t newHeight) {
    newWidth = std::max<int32_t>(newWidth, 0);
    newHeight = std::max<int32_t>(newHeight, 0);
    if (newWidth == width && newHeight == height) {
        return true;
    }
    // The side limits come first: they keep width * 3 within 32 bits in StrideFor. The product
    // needs 64 bits.
    if (newWidth > kMaxSide || newHeight > kMaxSide ||
        uint64_t(StrideFor(newWidth)) * uint64_t(newHeight) > kMaxBytes) {
        return false;
    }
    const int32_t newStride = StrideFor(newWidth);
    std::vector<uint8_t> newPixels(static_cast<size_t>(newStride) * static_cast<size_t>(newHeight), 0xFF);
    // A side of 0 keeps no pixels (and has no pixel memory to copy from).
    const int32_t keepRows = std::min(width, newWidth) > 0 ? std::min(height, newHeight) : 0;
    const size_t keepBytes = static_cast<size_t>(std::min(width, newWidth)) * 3;
    // Row by row, since strides differ: 16 bytes at width 5, 20 at width 6.
    for (int32_t y = 0; y < keepRows; ++y) {
        std::memcpy(newPixels.data() + static_cast<size_t>(y) * newStride, Row(y), keepBytes);
    }
    pixels = std::move(newPixels);
    width = newWidth;
    height = newHeight;
    stride = newStride;
    return true;
}
