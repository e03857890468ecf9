// Sound files as the compact-disc stand-in reads its tracks. The first byte picks the kind the name would
// give (WAV, FLAC, Ogg, layer 3), the second where to seek; the rest is the file.
#include "platform/mm/SoundFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const char* const kKinds[] = {"wav", "flac", "ogg", "mp3"};
    const char* kind = kKinds[data[0] % 4];
    const uint64_t seekTo = uint64_t(data[1]) * 1000;
    auto reader = KSoundFileReader::OpenBytes(std::vector<uint8_t>(data + 2, data + size), kind);
    if (!reader)
        return 0;
    std::vector<int16_t> block(4096 * 2);
    // A file states any length it likes; a bounded read shows whether what it holds decodes safely.
    size_t total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        while (total < (size_t(1) << 21)) {
            const size_t got = reader->Read(block.data(), 4096);
            total += got;
            if (got < 4096)
                break;
        }
        reader->Seek(seekTo);
    }
    return 0;
}
