// Reads the reference decodings of the picture suites (32-bit BMPs and 8-bit RGBA PNGs) into RGBA pixels,
// with readers of their own that share nothing with the importers under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceImage {
    int width = 0, height = 0;
    // Top row first; red, green, blue, alpha.
    std::vector<uint8_t> rgba;

    const uint8_t* Pixel(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

// An uncompressed 24-bit or bit-field 32-bit BMP (masks 0xFF0000, 0xFF00, 0xFF, 0xFF000000); false
// otherwise.
bool ReadReferenceBmp(const std::string& path, ReferenceImage& image);
bool ReadReferencePng(const std::string& path, ReferenceImage& image);
