// The bookmark file as the player reads it at the first bookmark action of a run (through the
// text-mode translation of line ends), and a launch's parameters split into program arguments.
#include "platform/KTextFile.h"
#include "platform/WinShell.h"
#include "services/QRVBookmarks.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    QRVBookmarks::Decode(bytes);
    SplitCommandLine(bytes);

    static const std::string path = [] {
        char name[] = "/tmp/fuzz_bookmarks_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    if (auto file = KTextFile::Open(path.c_str(), "r"))
        QRVBookmarks::Decode(file->ReadAll());
    return 0;
}
