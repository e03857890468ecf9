// The Photo CD access library: image pacs opened by host path, their Base picture converted to a packed
// 24-bit DIB in the calling program's global memory (the program exports its memory calls).
#include "platform/WinGdi.h"
#include "render/QRVPhotoCdDecoder.h"
#include "render/QRVPhotoCdLibrary.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The image pac's bytes up to the end of its Base picture: later resolutions are not read.
constexpr size_t kBytesRead = 96 * 2048 + 768 * 512 * 3 / 2;

// What one handle stands for: the file's leading bytes, still encoded, and the settings made
// before loading. PCDloadImage compares resolution and format with the one pair it offers.
struct OpenPicture {
    std::vector<uint8_t> bytes;
    PhotoCdProgress progress = nullptr;
    uint32_t user = 0;
    int resolution = 0, format = 0;
};

// Guards the map and the handle counter. File reading, decoding and the progress callback run
// outside it.
std::mutex g_mutex;
std::map<uint32_t, OpenPicture> g_pictures;
// Counts up from 1 and closing gives no number back, so a closed handle stays unknown until the
// 32-bit counter wraps.
uint32_t g_nextHandle = 1;

// A file shorter than kBytesRead is no error here: the vector shrinks to what was read and
// isPhotoCdImagePac decides. A null path fails like a missing file.
bool ReadImagePac(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    bytes.resize(kBytesRead);
    const size_t got = std::fread(bytes.data(), 1, kBytesRead, file);
    std::fclose(file);
    bytes.resize(got);
    return isPhotoCdImagePac(bytes.data(), bytes.size());
}

// The block is returned unlocked and belongs to the caller; a null handle means that it could not
// be allocated or locked.
HGLOBAL PackedDib(const QRVPhotoCdPicture& picture) {
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a
    // stride of 16.
    const uint32_t stride = (uint32_t(picture.width) * 3 + 3) & ~3u;
    const size_t image = size_t(stride) * picture.height;
    HGLOBAL block = GlobalAlloc(GHND, SIZE_T(sizeof(BITMAPINFOHEADER) + image));
    auto* header = block ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr;
    if (!header) {
        if (block)
            GlobalFree(block);
        return HGLOBAL();
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = picture.width;
    header->biHeight = picture.height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(image);
    uint8_t* bits = reinterpret_cast<uint8_t*>(header + 1);
    const size_t rowBytes = size_t(picture.width) * 3;
    // A positive biHeight means bottom-up rows, so source row 0 goes to the last row of the block.
    // The padding stays zero because GHND clears the memory.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(bits + size_t(picture.height - 1 - y) * stride, picture.bgr.data() + y * rowBytes,
                    rowBytes);
    GlobalUnlock(block);
    return block;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int PCDopen(const char* path, uint32_t* handle) {
    OpenPicture picture;
    if (!handle || !ReadImagePac(path, picture.bytes))
        return 1;
    // The file is read before the lock is taken, and a failed open leaves *handle untouched.
    std::lock_guard lock(g_mutex);
    *handle = g_nextHandle++;
    g_pictures[*handle] = std::move(picture);
    return 0;
}

__attribute__((visibility("default"))) void PCDsetProgress(uint32_t handle, PhotoCdProgress progress,
                                                           uint32_t user) {
    std::lock_guard lock(g_mutex);
    if (const auto found = g_pictures.find(handle); found != g_pictures.end()) {
        found->second.progress = progress;
        found->second.user = user;
    }
}

__attribute__((visibility("default"))) void PCDsetResolution(uint32_t handle, int resolution) {
    std::lock_guard lock(g_mutex);
    if (const auto found = g_pictures.find(handle); found != g_pictures.end())
        found->second.resolution = resolution;
}

__attribute__((visibility("default"))) void PCDsetFormat(uint32_t handle, int format) {
    std::lock_guard lock(g_mutex);
    if (const auto found = g_pictures.find(handle); found != g_pictures.end())
        found->second.format = format;
}

// Only the Base picture as 24-bit RGB is offered.
__attribute__((visibility("default"))) uint16_t PCDloadImage(uint32_t handle, int, HGLOBAL* image) {
    if (!image)
        return 1;
    *image = HGLOBAL();
    OpenPicture picture;
    {
        std::lock_guard lock(g_mutex);
        const auto found = g_pictures.find(handle);
        if (found == g_pictures.end() || found->second.resolution != kPhotoCdBaseResolution ||
            found->second.format != kPhotoCdRgb24)
            return 1;
        // Works on a copy, bytes included, so that the lock is free during the decoding and the
        // callback: the callback may call these functions without deadlock, and a PCDclose
        // meanwhile takes nothing away.
        picture = found->second;
    }
    QRVPhotoCdPicture decoded;
    if (!decodePhotoCdBase(picture.bytes.data(), picture.bytes.size(), decoded))
        return 1;
    // Called once, after decoding, with the height as both values.
    if (picture.progress)
        picture.progress(int16_t(decoded.height), int16_t(decoded.height), picture.user);
    *image = PackedDib(decoded);
    return *image ? 0 : 1;
}

// An unknown handle is ignored. Blocks already returned by PCDloadImage are separate memory and
// stay valid.
__attribute__((visibility("default"))) void PCDclose(uint32_t handle) {
    std::lock_guard lock(g_mutex);
    g_pictures.erase(handle);
}
}
