// Writes a Photo CD image pac of its three uncompressed resolutions (Base/16, Base/4 and Base) from an RGB
// picture of 768 x 512, for tests and the demo. The later, Huffman-coded resolutions are left out.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kImagePacWidth = 768, kImagePacHeight = 512;

// rgb: kImagePacWidth x kImagePacHeight pixels, rows top first, red, green, blue a pixel. orientation:
// the quarter turns, clockwise, the picture is stored turned by (0 to 3), as a player turns it back.
std::vector<uint8_t> WriteImagePac(const std::vector<uint8_t>& rgb, uint8_t orientation = 0);
