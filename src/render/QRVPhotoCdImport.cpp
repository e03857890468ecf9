/*
 * Loads a Photo CD picture through a shared library that is found, loaded and freed again within
 * one call. The result starts out as a failure and becomes a success at a single point, after the
 * block the library hands back has been measured against the DIB its own header describes. An
 * accepted block passes to the caller and a refused one is freed here.
 */
#include "render/QRVPhotoCdImport.h"

#include "platform/WinBase.h"
#include "platform/WinCrt.h"
#include "platform/WinShell.h"
#include "render/QRVDIB.h"
#include "render/QRVImportContext.h"
#include "render/QRVPhotoCdLibrary.h"

#include <string>

namespace {

constexpr DWORD kModuleFileNameLimit = 260;

// The library's full name in the program's own directory, or "" when the program's path is not known.
std::string LibraryPath() {
    char program[kModuleFileNameLimit + 1] = {};
    // A path that does not fit is cut off and reported with the full limit as its length, so a
    // length of 260 counts as unknown. The extra zeroed byte keeps the text terminated.
    const DWORD length = GetModuleFileNameA(nullptr, program, kModuleFileNameLimit);
    if (length == 0 || length >= kModuleFileNameLimit)
        return std::string();
    char drive[_MAX_DRIVE] = {}, directory[_MAX_DIR] = {};
    _splitpath(program, drive, directory, nullptr, nullptr);
    return std::string(drive) + directory + kPhotoCdLibraryName;
}

// The player shows no progress while a picture loads.
void IgnoreProgress(int16_t, int16_t, uint32_t) {}

// Whether the block holds the packed DIB it claims: a 40-byte header, and its colours and rows.
bool IsWholePackedDib(HGLOBAL block) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
    if (!header)
        return false;
    const uint64_t size = GlobalSize(block);
    // The size is tested first, so no header field is read from a block shorter than 40 bytes.
    bool whole = size >= sizeof(BITMAPINFOHEADER) && header->biSize == sizeof(BITMAPINFOHEADER) &&
                 header->biWidth > 0 && header->biHeight > 0 && QRVDIB::IsAcceptable(*header);
    if (whole) {
        const uint64_t colours = header->biBitCount <= 8 ? uint64_t(1) << header->biBitCount : 0;
        // The sum is made in 64 bits with a full colour table, whatever biClrUsed says. A 768 ×
        // 512 picture of 24 bits needs 40 + 2304 * 512 = 1179688 bytes.
        whole = size >= sizeof(BITMAPINFOHEADER) + 4 * colours +
                            uint64_t(QRVDIB::Stride(header->biWidth, header->biBitCount)) * header->biHeight;
    }
    GlobalUnlock(block);
    return whole;
}

} // namespace

int loadPhotoCdImage(const KXString& path, HGLOBAL& picture, uint16_t& status) {
    picture = HGLOBAL();
    status = kImportCannotOpen;
    const std::string libraryPath = LibraryPath();
    HMODULE library = libraryPath.empty() ? HMODULE() : LoadLibraryA(libraryPath.c_str());
    if (!library)
        return 0;
    auto open = reinterpret_cast<PCDopenFunction>(GetProcAddress(library, "PCDopen"));
    auto load = reinterpret_cast<PCDloadImageFunction>(GetProcAddress(library, "PCDloadImage"));
    auto close = reinterpret_cast<PCDcloseFunction>(GetProcAddress(library, "PCDclose"));
    auto setProgress = reinterpret_cast<PCDsetProgressFunction>(GetProcAddress(library, "PCDsetProgress"));
    auto setResolution =
        reinterpret_cast<PCDsetResolutionFunction>(GetProcAddress(library, "PCDsetResolution"));
    auto setFormat = reinterpret_cast<PCDsetFormatFunction>(GetProcAddress(library, "PCDsetFormat"));
    // The library reads the file itself, so it gets the path as this machine names it.
    std::string hostPath;
    uint32_t handle = 0;
    int answer = 0;
    // The chain stops at the first failure, so no missing call is used and the handle is passed on
    // only after open has answered 0.
    if (open && load && close && setProgress && setResolution && setFormat && path.GetLength() > 0 &&
        MapToHostPath(path.GetBuffer(), hostPath) && open(hostPath.c_str(), &handle) == 0) {
        setProgress(handle, IgnoreProgress, 0);
        setResolution(handle, kPhotoCdBaseResolution);
        setFormat(handle, kPhotoCdRgb24);
        HGLOBAL image{};
        if (load(handle, 0, &image) == 0 && image) {
            if (IsWholePackedDib(image)) {
                picture = image;
                status = kImportOk;
                answer = 1;
            } else {
                GlobalFree(image);
            }
        }
        // The handle is closed while the library is still loaded, since the code of close lies in
        // it.
        close(handle);
    }
    FreeLibrary(library);
    return answer;
}
