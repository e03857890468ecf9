#include "support/pictures/PhotoCdWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kSector = 2048;
// Where each resolution starts, in sectors: Base/16 after the four sectors of header, then Base/4, then
// Base.
constexpr size_t kBase16At = 4, kBase4At = 23, kBaseAt = 96;

struct Ycc {
    float luma, chroma1, chroma2;
};

// RGB (0 to 255, white at 255) to PhotoYCC's stored values: luma with the broadcast weights, and the two
// colour differences, blue and red minus luma, scaled into their byte about their offsets of 156 and 137.
Ycc ToYcc(float r, float g, float b) {
    const float y = 0.299f * r + 0.587f * g + 0.114f * b;
    return {y, 1.3584f * (b - y) / 2.2179f + 156.0f, 1.3584f * (r - y) / 1.8215f + 137.0f};
}

uint8_t Byte(float v) {
    return uint8_t(std::lround(std::min(255.0f, std::max(0.0f, v))));
}

// One resolution, stored as pairs of rows: two luma rows, then the pair's chroma rows of half width.
std::vector<uint8_t> Resolution(const std::vector<uint8_t>& rgb, int step) {
    const int width = kImagePacWidth / step, height = kImagePacHeight / step;
    std::vector<uint8_t> out;
    out.reserve(size_t(width) * height * 3 / 2);
    const auto at = [&](int x, int y) {
        const uint8_t* p = rgb.data() + (size_t(y * step) * kImagePacWidth + size_t(x * step)) * 3;
        return ToYcc(p[0], p[1], p[2]);
    };
    for (int y = 0; y < height; y += 2) {
        for (int row = y; row < y + 2; ++row)
            for (int x = 0; x < width; ++x)
                out.push_back(Byte(at(x, row).luma));
        for (int x = 0; x < width; x += 2)
            out.push_back(Byte(at(x, y).chroma1));
        for (int x = 0; x < width; x += 2)
            out.push_back(Byte(at(x, y).chroma2));
    }
    return out;
}

void Place(std::vector<uint8_t>& pac, size_t sector, const std::vector<uint8_t>& bytes) {
    if (pac.size() < sector * kSector + bytes.size())
        pac.resize(sector * kSector + bytes.size());
    std::memcpy(pac.data() + sector * kSector, bytes.data(), bytes.size());
}

} // namespace

std::vector<uint8_t> WriteImagePac(const std::vector<uint8_t>& rgb, uint8_t orientation) {
    if (rgb.size() != size_t(kImagePacWidth) * kImagePacHeight * 3)
        return {};
    std::vector<uint8_t> pac(kBaseAt * kSector, 0);
    std::memcpy(pac.data() + kSector, "PCD_IPI", 7);
    pac[0xE02] = uint8_t(orientation & 3);
    Place(pac, kBase16At, Resolution(rgb, 4));
    Place(pac, kBase4At, Resolution(rgb, 2));
    Place(pac, kBaseAt, Resolution(rgb, 1));
    return pac;
}
