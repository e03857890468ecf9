#include "render/QRVPhotoCdDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kSignatureAt = 2048;
constexpr char kSignature[] = "PCD_IPI";
// The orientation's two low bits: the quarter turns, clockwise, that the picture was stored turned by.
constexpr size_t kOrientationAt = 0xE02;
constexpr int kBaseWidth = 768, kBaseHeight = 512;
// Base/16 and Base/4 come first, each in whole sectors; Base starts at sector 96.
constexpr size_t kBaseAt = 96 * 2048;
constexpr size_t kBaseBytes = size_t(kBaseWidth) * kBaseHeight * 3 / 2;

uint8_t Clamp(float v) {
    return uint8_t(std::lround(std::min(255.0f, std::max(0.0f, v))));
}

// PhotoYCC luma and chroma to blue, green, red. The full luma range (1.3584 × 255, above the display's
// white) is brought back to 0 to 255, so that stored luma 255 is white.
void ToBgr(int luma, float c1, float c2, uint8_t* out) {
    constexpr float kToDisplay = 1.0f / 1.3584f;
    const float y = 1.3584f * float(luma);
    const float chroma1 = 2.2179f * (c1 - 156.0f);
    const float chroma2 = 1.8215f * (c2 - 137.0f);
    out[0] = Clamp((y + chroma1) * kToDisplay);
    out[1] = Clamp((y - 0.194f * chroma1 - 0.509f * chroma2) * kToDisplay);
    out[2] = Clamp((y + chroma2) * kToDisplay);
}

} // namespace

bool isPhotoCdImagePac(const uint8_t* bytes, size_t size) {
    return size >= kBaseAt + kBaseBytes && std::memcmp(bytes + kSignatureAt, kSignature, 7) == 0;
}

bool decodePhotoCdBase(const uint8_t* bytes, size_t size, QRVPhotoCdPicture& picture) {
    if (!bytes || !isPhotoCdImagePac(bytes, size))
        return false;
    // As stored: each pair of rows is two luma rows, then the pair's half-width chroma rows (C1, then C2).
    // Chroma samples sit on the even rows and columns; those between are the average of their neighbours.
    const uint8_t* in = bytes + kBaseAt;
    constexpr size_t kPairBytes = size_t(kBaseWidth) * 3;
    const auto chroma = [&](int which, int cx, int cy) {
        cx = std::min(cx, kBaseWidth / 2 - 1);
        cy = std::min(cy, kBaseHeight / 2 - 1);
        return float(in[size_t(cy) * kPairBytes + 2 * kBaseWidth + size_t(which) * (kBaseWidth / 2) + cx]);
    };
    const auto between = [&](int which, int x, int y) {
        const int cx = x / 2, cy = y / 2;
        if (!(y & 1))
            return x & 1 ? (chroma(which, cx, cy) + chroma(which, cx + 1, cy)) / 2 : chroma(which, cx, cy);
        if (!(x & 1))
            return (chroma(which, cx, cy) + chroma(which, cx, cy + 1)) / 2;
        return (chroma(which, cx, cy) + chroma(which, cx + 1, cy) + chroma(which, cx, cy + 1) +
                chroma(which, cx + 1, cy + 1)) /
               4;
    };
    std::vector<uint8_t> stored(size_t(kBaseWidth) * kBaseHeight * 3);
    for (int y = 0; y < kBaseHeight; ++y) {
        const uint8_t* luma = in + size_t(y / 2) * kPairBytes + size_t(y & 1) * kBaseWidth;
        uint8_t* out = stored.data() + size_t(y) * kBaseWidth * 3;
        for (int x = 0; x < kBaseWidth; ++x)
            ToBgr(luma[x], between(0, x, y), between(1, x, y), out + 3 * x);
    }
    const int turns = bytes[kOrientationAt] & 3;
    const bool sideways = turns & 1;
    picture.width = sideways ? kBaseHeight : kBaseWidth;
    picture.height = sideways ? kBaseWidth : kBaseHeight;
    picture.bgr.assign(stored.size(), 0);
    for (int y = 0; y < kBaseHeight; ++y)
        for (int x = 0; x < kBaseWidth; ++x) {
            // Where stored pixel (x, y) lands in the upright picture.
            int ux = x, uy = y;
            switch (turns) {
            case 1:
                ux = y;
                uy = kBaseWidth - 1 - x;
                break;
            case 2:
                ux = kBaseWidth - 1 - x;
                uy = kBaseHeight - 1 - y;
                break;
            case 3:
                ux = kBaseHeight - 1 - y;
                uy = x;
                break;
            default:
                break;
            }
            std::memcpy(picture.bgr.data() + (size_t(uy) * picture.width + ux) * 3,
                        stored.data() + (size_t(y) * kBaseWidth + x) * 3, 3);
        }
    return true;
}
