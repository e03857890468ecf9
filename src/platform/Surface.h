// The pixels of a top-level window: 24 bits per pixel (blue, green, red), top-down, rows padded to 4 bytes,
// the same layout as a 24-bit top-down DIB section, so device contexts draw into both alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct KSurface {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // bytes per row, a multiple of 4
    std::vector<uint8_t> pixels;

    // No side is larger than a window-size message can carry, and no surface larger than this in bytes.
    static constexpr int32_t kMaxSide = 65535;
    static constexpr uint64_t kMaxBytes = uint64_t{4} << 30;

    static int32_t StrideFor(int32_t width) { return ((width * 3) + 3) & ~3; }
    // Resizing keeps the pixels that still fit and fills the rest with white, as a newly exposed area.
    // A size past the limits is refused (false) and the surface stays as it was.
    bool Resize(int32_t newWidth, int32_t newHeight);
    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * stride; }
    const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
};
