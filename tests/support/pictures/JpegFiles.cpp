/*
 * Encodes and decodes JPEG data in memory through libjpeg, and wraps JPEG bands in a minimal
 * Macintosh picture. Both libjpeg paths install Fail as the fatal-error handler, which jumps back
 * to the setjmp point of the calling function, where the libjpeg object is destroyed and a failure
 * is answered. An encoding failure shows as an empty vector, a decoding failure as ok left false.
 */
#include "support/pictures/JpegFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// The manager has to stay the first member, since Fail casts libjpeg's pointer to it back to the
// whole struct.
struct Errors {
    jpeg_error_mgr manager;
    jmp_buf back;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to the library,
// hence the jump.
void Fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->back, 1);
}

void Quiet(j_common_ptr) {}

} // namespace

std::vector<uint8_t> WriteJpeg(const JpegPicture& picture) {
    jpeg_compress_struct info;
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Fail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.back)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = picture.components;
    info.in_color_space = picture.components == 1   ? JCS_GRAYSCALE
                          : picture.components == 4 ? JCS_CMYK
                                                    : JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; quality and progression come
    // after, or the defaults would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, picture.quality, TRUE);
    if (picture.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(picture.width) * picture.components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(picture.samples.data()) + info.next_scanline * rowBytes;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Finishing the compression stores the final buffer and size. Destroying the object does not
    // release that buffer, so it is copied and then freed here.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

namespace {

// Plain pointers only in this frame, which a fatal error leaves by longjmp.
bool Decode(const std::vector<uint8_t>& file, bool bgr, JpegDecoding* result) {
    jpeg_decompress_struct info;
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Fail;
    errors.manager.output_message = Quiet;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), (unsigned long)file.size());
    jpeg_read_header(&info, TRUE);
    // The output colour space can be chosen only between reading the header, which sets its
    // default, and starting the decompression. Grey and CMYK files keep their default.
    if (bgr && info.out_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // The output sizes are final once decompression has started, so the sample buffer is sized
    // here and not earlier.
    result->width = int(info.output_width);
    result->height = int(info.output_height);
    result->components = info.output_components;
    result->samples.resize(size_t(result->width) * result->height * result->components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            result->samples.data() + size_t(info.output_scanline) * result->width * result->components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

JpegDecoding DecodeJpegWithLibjpeg(const std::vector<uint8_t>& file, bool bgr) {
    JpegDecoding result;
    result.ok = Decode(file, bgr, &result);
    return result;
}

// The prefix of 701 bytes ends with the 12 letters placed at 689, so the first band starts
// directly after them. The height is stored high byte first: 300 becomes 1, 44.
std::vector<uint8_t> WriteMacJpegPicture(const std::vector<std::vector<uint8_t>>& bands, uint16_t height) {
    // A 512-byte file header, then the picture: its height is the bottom of its source rectangle.
    std::vector<uint8_t> out(701, 0);
    out[544] = uint8_t(height >> 8);
    out[545] = uint8_t(height);
    std::memcpy(out.data() + 689, "Photo - JPEG", 12);
    for (const std::vector<uint8_t>& band : bands) {
        out.insert(out.end(), band.begin(), band.end());
        out.push_back(0); // padding between the bands
    }
    return out;
}
