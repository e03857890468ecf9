/*
 * Writes surfaces as PNG files through libpng's row interface and reads them back through its
 * simplified one. The choice between greyscale and RGB is made before the header is written, as it
 * holds for the whole picture. Surfaces keep blue first and PNG red first, so writing swaps the
 * bytes of each pixel, while reading asks libpng for blue first.
 */
#include "platform/backends/headless/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct KFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using KFile = std::unique_ptr<FILE, KFileCloser>;

// Stops at the first pixel whose three bytes differ.
bool IsGrey(const KSurface& surface) {
    for (int32_t y = 0; y < surface.height; ++y) {
        const uint8_t* p = surface.Row(y);
        for (int32_t x = 0; x < surface.width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}

// Writes the rows as greyscale (one byte a pixel, the blue of each grey) or RGB; false on a libpng error.
bool WriteRows(FILE* file, const KSurface& surface, const bool& grey) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Reached when either structure could not be made; destroying a null one does nothing.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, so a jump back does not pass over its construction and the returns free
    // it. Greyscale uses only the first third.
    std::vector<png_byte> row(static_cast<size_t>(surface.width) * 3);
    // A libpng error in any call below jumps back here with a value other than zero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width), static_cast<png_uint_32>(surface.height),
                 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Shots and printed pages are flat colours mostly: the fastest compression packs them well, and a
    // page of a printer (2480 x 3508) is written in a fraction of the time the default takes.
    png_set_compression_level(png, 1);
    // The Sub filter stores each byte as the difference from the pixel to its left, so flat runs
    // become zeros.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int32_t y = 0; y < surface.height; ++y) {
        const uint8_t* src = surface.Row(y);
        if (grey) {
            for (int32_t x = 0; x < surface.width; ++x)
                row[x] = src[x * 3];
        } else {
            for (int32_t x = 0; x < surface.width; ++x) {
                row[x * 3 + 0] = src[x * 3 + 2];
                row[x * 3 + 1] = src[x * 3 + 1];
                row[x * 3 + 2] = src[x * 3 + 0];
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WriteSurfacePng(const std::string& path, const KSurface& surface, bool allowGrey) {
    if (surface.width <= 0 || surface.height <= 0) {
        return false;
    }
    KFile file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool grey = allowGrey && IsGrey(surface);
    // The flush brings out write errors, such as a full disk, that buffering would hide until the
    // close, whose result is not looked at.
    return WriteRows(file.get(), surface, grey) && std::fflush(file.get()) == 0;
}

bool ReadSurfacePng(const std::string& path, KSurface& surface) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_BGR;
    // The size comes from the file, so it is checked before memory is taken for it.
    if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
        png_image_free(&image);
        return false;
    }
    // From here on the caller's old picture is gone, even if reading the pixels fails.
    surface = KSurface();
    surface.Resize(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
    if (!png_image_finish_read(&image, nullptr, surface.pixels.data(), surface.stride, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}
