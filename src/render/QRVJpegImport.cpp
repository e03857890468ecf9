#include "render/QRVJpegImport.h"

#include "platform/winsys/EventLog.h"
#include "qrvfile/KXFile.h"
#include "render/QRVDIB.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

constexpr size_t kMacHeaderSize = 701;
constexpr size_t kMacTagAt = 689;
constexpr size_t kMacHeightAt = 544;
constexpr char kMacTag[] = "Photo - JPEG";
constexpr size_t kMaxBands = 1024;
// What libjpeg may hold for one image (progressive pictures keep every coefficient): past it the image
// fails as libjpeg has no backing store.
constexpr long kDecoderMemory = long(512) << 20;

// The file's bytes, all of them: libjpeg reads them from memory. Read in one piece when the file tells its
// size, in pieces of 1 MB otherwise (or when it has grown).
bool ReadWholeFile(KXFile& file, std::vector<uint8_t>& bytes) {
    uint32_t size = 0, time = 0;
    uint32_t piece = 1 << 20;
    if (file.GetSizeAndTime(size, time) && size != KXFile::kUnknown && size > 0)
        piece = std::min<uint32_t>(size, uint32_t(QRVDIB::kMaxBytes));
    for (;;) {
        const size_t at = bytes.size();
        if (at + piece > QRVDIB::kMaxBytes)
            return false;
        bytes.resize(at + piece);
        uint32_t got = 0;
        if (!file.Read(bytes.data() + at, piece, got))
            got = 0;
        bytes.resize(at + got);
        if (got == 0)
            return true;
        piece = 1 << 20;
    }
}

// The offset of the first start-of-image marker followed by another marker at or after from, or -1.
int64_t FindImage(const std::vector<uint8_t>& bytes, size_t from) {
    for (size_t i = from; i + 3 <= bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xD8 && bytes[i + 2] == 0xFF)
            return int64_t(i);
    return -1;
}

// libjpeg's error manager with the way back out of a fatal error and the file its messages name.
struct KJpegErrors {
    jpeg_error_mgr manager;
    jmp_buf back;
    const char* path;
};

void LogJpegMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    const KJpegErrors* errors = reinterpret_cast<const KJpegErrors*>(info->err);
    LogEvent(KLogRecord("error").Str("what", "JPEG decoder").Str("file", errors->path).Str("message", text));
}

[[noreturn]] void EndOnFatalError(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<KJpegErrors*>(info->err)->back, 1);
}

// What the decoding of the bands shares: the picture being built and where its next row goes.
struct KJpegJob {
    const std::vector<uint8_t>* bytes = nullptr;
    const char* path = nullptr;
    int32_t height = 0; // the Macintosh picture's height, 0 for a plain JPEG file
    QRVDibBlock* dib = nullptr;
    std::vector<uint8_t>* rowBuffer = nullptr;
    JDIMENSION width = 0;
    int components = 0;
    int32_t nextRow = 0;
};

// One row as libjpeg delivered it into the DIB row: grey samples and BGR triples as they are, CMYK turned
// into the colour it prints.
void ConvertRow(const uint8_t* in, JDIMENSION width, int components, uint8_t* out) {
    if (components != 4) {
        std::memcpy(out, in, size_t(width) * components);
        return;
    }
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        const int k = in[3];
        out[0] = uint8_t(std::max(0, in[2] + k - 255));
        out[1] = uint8_t(std::max(0, in[1] + k - 255));
        out[2] = uint8_t(std::max(0, in[0] + k - 255));
    }
}

// Allocates the picture for the first band's size and components.
uint16_t StartPicture(KJpegJob& job, const jpeg_decompress_struct& info) {
    job.width = info.output_width;
    job.components = info.output_components;
    const int32_t height =
        job.height ? job.height : int32_t(std::min<JDIMENSION>(info.output_height, 0x7FFFFFFF));
    if (job.width > JDIMENSION(QRVDIB::kMaxSide) || height > QRVDIB::kMaxSide)
        return kImportTooLarge;
    const bool grey = job.components == 1;
    if (const uint16_t status = job.dib->Allocate(job.width, height, grey ? 8 : 24, grey ? 256 : 0))
        return status;
    if (grey && info.jpeg_color_space == JCS_GRAYSCALE) {
        RGBQUAD* colours = job.dib->Colours();
        for (int k = 0; k < 256; ++k)
            colours[k] = RGBQUAD{uint8_t(k), uint8_t(k), uint8_t(k), 0};
    }
    job.height = height;
    job.rowBuffer->resize(size_t(job.width) * job.components);
    return kImportOk;
}

// Decodes the image at offset into the next rows of the picture. Only plain data lives in this frame, so
// that a fatal error can leave it (and libjpeg's frames) by longjmp.
uint16_t DecodeBand(KJpegJob& job, size_t offset) {
    jpeg_decompress_struct info;
    KJpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = EndOnFatalError;
    errors.manager.output_message = LogJpegMessage;
    errors.path = job.path;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        return kImportBadJpeg;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kDecoderMemory;
    jpeg_mem_src(&info, job.bytes->data() + offset, (unsigned long)(job.bytes->size() - offset));
    jpeg_read_header(&info, TRUE);
    info.scale_num = info.scale_denom = 1;
    if (info.image_width > JDIMENSION(QRVDIB::kMaxSide) || info.image_height > JDIMENSION(QRVDIB::kMaxSide)) {
        jpeg_destroy_decompress(&info);
        return kImportTooLarge;
    }
    if (info.num_components == 3 && info.out_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    uint16_t status = kImportOk;
    if (info.output_components != 1 && info.output_components != 3 && info.output_components != 4)
        status = kImportBadJpeg;
    else if (!job.dib->Memory())
        status = StartPicture(job, info);
    else if (info.output_width != job.width || info.output_components != job.components)
        status = kImportBadJpeg;
    if (status != kImportOk) {
        jpeg_destroy_decompress(&info);
        return status;
    }
    JSAMPROW row = job.rowBuffer->data();
    while (info.output_scanline < info.output_height && job.nextRow < job.height) {
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
        ConvertRow(row, job.width, job.components, job.dib->Row(job.nextRow++));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return kImportOk;
}

// The bands of the picture: one for a JPEG file, every image found for a Macintosh picture.
uint16_t FindBands(const std::vector<uint8_t>& bytes, bool mac, std::vector<size_t>& bands) {
    const int64_t first = FindImage(bytes, mac ? kMacHeaderSize : 0);
    if (first < 0)
        return kImportBadJpeg;
    bands.push_back(size_t(first));
    if (!mac)
        return kImportOk;
    for (int64_t next = FindImage(bytes, size_t(first) + 3); next >= 0;
         next = FindImage(bytes, size_t(next) + 3)) {
        if (bands.size() == kMaxBands)
            return kImportTooManyJpegs;
        bands.push_back(size_t(next));
    }
    return kImportOk;
}

} // namespace

uint16_t readJpegFile(QRVImportContext& context, KXFile& file) {
    if (context.size != QRVImportContext::kSize || context.path.GetLength() == 0)
        return kImportBadCall;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes))
        return kImportTooLarge;
    const bool mac = bytes.size() >= kMacHeaderSize &&
                     std::memcmp(bytes.data() + kMacTagAt, kMacTag, sizeof kMacTag - 1) == 0;
    KJpegJob job;
    if (mac) {
        job.height = int32_t(bytes[kMacHeightAt]) << 8 | bytes[kMacHeightAt + 1];
        // A picture without rows is no picture.
        if (job.height == 0)
            return kImportBadJpeg;
    }
    std::vector<size_t> bands;
    if (const uint16_t status = FindBands(bytes, mac, bands))
        return status;
    QRVDibBlock dib;
    std::vector<uint8_t> rowBuffer;
    job.bytes = &bytes;
    job.path = context.path.GetBuffer();
    job.dib = &dib;
    job.rowBuffer = &rowBuffer;
    for (size_t band : bands) {
        if (job.dib->Memory() && job.nextRow >= job.height)
            break;
        if (const uint16_t status = DecodeBand(job, band))
            return status;
    }
    context.result = dib.Release();
    return kImportOk;
}

uint16_t importJpegImage(const KXString& path, HGLOBAL& result) {
    return QRVRunContextImporter(path, readJpegFile, result);
}
