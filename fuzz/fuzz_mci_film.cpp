// Films as the digital-video device reads them: any bytes under a QuickTime name, a few frames at random
// places and the whole sound track.
#include "platform/mm/FilmSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_mci_film_" + std::to_string(::getpid()) + ".mov";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::unique_ptr<KMciFrameSource> source = OpenFilmSource(path.c_str());
    if (source) {
        const uint32_t count = source->FrameCount();
        for (uint32_t index : {0u, count - 1, 1u, count / 2, count}) {
            const BITMAPINFO* info = nullptr;
            const void* bits = nullptr;
            if (source->Frame(index, info, bits) && (!info || !bits))
                __builtin_trap();
        }
        std::vector<uint8_t> format, sound;
        source->ReadSound(format, sound);
    }
    return 0;
}
