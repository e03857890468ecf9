// Maps arbitrary lines as Windows paths onto a small scratch tree of two mapped drives: the first line
// becomes the current directory when it names one, each further line is mapped, checked against the
// places a publication may write, and listed when it holds wildcards.
#include "FuzzLines.h"
#include "platform/WinBase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_scratch = "/tmp/qrv_fuzz_path_map_XXXXXX";

void MakeTree() {
    if (!::mkdtemp(g_scratch.data()))
        std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_scratch, ignored);
    });
    for (const char* directory : {"/c", "/c/Pub", "/c/Pub/Media", "/c/Caf\xE9", "/d", "/d/Disc", "/xdg"})
        ::mkdir((g_scratch + directory).c_str(), 0700);
    for (const char* file :
         {"/c/Pub/Show.qrv", "/c/Pub/Media/Intro.AVI", "/c/Caf\xE9/Men\xFC.txt", "/d/Disc/a.wav"})
        std::ofstream(g_scratch + file) << "x";
    ::symlink("/", (g_scratch + "/c/Pub/root").c_str());
    ::setenv("QRV_DRIVES", ("C=" + g_scratch + "/c;D=" + g_scratch + "/d:cdrom").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_scratch + "/xdg").c_str(), 1);
    ReloadPathEnvironment();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    const std::vector<std::string> lines = FuzzLines(data, size);
    SetCurrentDirectoryA("C:\\Pub");
    SetCurrentDirectoryA(lines[0].c_str());
    for (size_t i = 1; i < lines.size() && i < 16; ++i) {
        std::string host;
        if (MapToHostPath(lines[i].c_str(), host))
            IsHostPathOnDrivesOrInside(host, {g_scratch + "/c/Pub"});
        if (lines[i].find_first_of("*?") != std::string::npos) {
            WIN32_FIND_DATAA found;
            HANDLE search = FindFirstFileA(lines[i].c_str(), &found);
            for (int n = 0; search != INVALID_HANDLE_VALUE && n < 8 && FindNextFileA(search, &found); ++n) {
            }
            if (search != INVALID_HANDLE_VALUE)
                FindClose(search);
        }
    }
    return 0;
}
