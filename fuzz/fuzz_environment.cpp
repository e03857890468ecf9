// Reads arbitrary lines as the environment's settings: QRV_SCREEN, QRV_SCALE, QRV_BACKEND and the drive
// map QRV_DRIVES (one line each, in that order), then asks the drive map what it learned.
#include "FuzzLines.h"
#include "platform/Backend.h"
#include "platform/WinBase.h"

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Unmapped drives get private directories here, never in the user's own data directory.
    static std::string scratch = "/tmp/qrv_fuzz_environment_XXXXXX";
    if (!::mkdtemp(scratch.data()))
        std::abort();
    ::setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    const std::vector<std::string> lines = FuzzLines(data, size);
    auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    KScreenInfo screen;
    ParseScreenSpec(line(0), screen);
    int scale = 1;
    ParseScaleSpec(line(1), scale);
    std::string backend;
    ParseBackendName(line(2), backend);
    ::setenv("QRV_DRIVES", line(3).c_str(), 1);
    ReloadPathEnvironment();
    DriveMapError();
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char root[] = {letter, ':', '\\', '\0'};
        if (drives & (1u << (letter - 'A')))
            GetDriveTypeA(root);
    }
    return 0;
}
