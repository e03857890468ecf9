/*
 * Both readers end in the same layout, so pixels can be compared whatever the source format: four
 * bytes a pixel, rows without padding. The BMP path picks header fields out by byte offset and
 * reorders each pixel itself, while the PNG path leaves the decoding to libpng's simplified API. A
 * false result can come after the image was partly filled, so its contents count only on true.
 */
#include "support/pictures/ReferenceImages.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace

bool ReadReferenceBmp(const std::string& path, ReferenceImage& image) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    const uint32_t offset = Le32(b, 10);
    const int32_t width = int32_t(Le32(b, 18)), height = int32_t(Le32(b, 22));
    const int bits = b[28] | b[29] << 8;
    if (bits != 32 && bits != 24)
        return false;
    const bool topDown = height < 0;
    image.width = width;
    image.height = topDown ? -height : height;
    // Stored rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes and
    // occupy 12.
    const size_t stride = (size_t(width) * bits / 8 + 3) & ~size_t(3);
    if (offset + stride * image.height > b.size())
        return false;
    image.rgba.assign(size_t(width) * image.height * 4, 0);
    for (int y = 0; y < image.height; ++y) {
        // With a positive height the bottom row is stored first, so row 0 of a 10-row image comes
        // from stored row 9.
        const uint8_t* row = b.data() + offset + stride * size_t(topDown ? y : image.height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + x * (bits / 8);
            uint8_t* out = image.rgba.data() + (size_t(y) * width + x) * 4;
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = bits == 32 ? p[3] : 255;
        }
    }
    return true;
}

bool ReadReferencePng(const std::string& path, ReferenceImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    // The size macro reads the format, so that must be set before. The stride of 0 below means
    // tightly packed rows.
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    const bool ok = png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}
