// JPEG files made by libjpeg's encoder, and libjpeg's own decoding of them, for the importer tests, the fuzz
// seeds, the benchmarks and the demo publication.
#pragma once

#include <cstdint>
#include <vector>

struct JpegPicture {
    int width = 0, height = 0;
    int components = 3; // 1 grey, 3 RGB, 4 CMYK
    int quality = 90;
    bool progressive = false;
    std::vector<uint8_t> samples; // rows top first, components samples a pixel, as libjpeg takes them
};
std::vector<uint8_t> WriteJpeg(const JpegPicture& picture);

// libjpeg's decoding with its defaults: the rows top first, output components samples a pixel (RGB for
// colour pictures, as stored for CMYK).
struct JpegDecoding {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> samples;
};
JpegDecoding DecodeJpegWithLibjpeg(const std::vector<uint8_t>& file, bool bgr = false);

// A Macintosh picture whose image data is the JPEG bands, of the stated height.
std::vector<uint8_t> WriteMacJpegPicture(const std::vector<std::vector<uint8_t>>& bands, uint16_t height);
