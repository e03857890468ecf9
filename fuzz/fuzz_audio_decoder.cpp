// Compressed wave data as the wave mapper and the compression manager decode it. The input is a stored
// format record (18 bytes and its extra bytes), one byte choosing the output PCM, one byte the size of the
// runs the data is handed over in, then the data.
#include "platform/mm/AudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(WAVEFORMATEX) + 2)
        return 0;
    WAVEFORMATEX head;
    std::memcpy(&head, data, sizeof(head));
    const size_t extra = std::min<size_t>(head.cbSize, size - sizeof(head) - 2);
    std::vector<uint8_t> stored(data, data + sizeof(head) + extra);
    head.cbSize = static_cast<WORD>(extra);
    std::memcpy(stored.data(), &head, sizeof(head));
    data += stored.size();
    size -= stored.size();
    const uint8_t choice = data[0];
    const size_t run = data[1] + 1u;
    data += 2;
    size -= 2;

    const DWORD rate = (choice & 4) ? 44100 : std::min<DWORD>(head.nSamplesPerSec, 48000);
    const WAVEFORMATEX output = MakePcmFormat(rate, (choice & 1) ? 8 : 16, (choice & 2) ? 2 : 1);
    auto decoder = KAudioDecoder::Create(reinterpret_cast<const WAVEFORMATEX*>(stored.data()), output);
    if (!decoder)
        return 0;
    std::vector<uint8_t> pcm;
    for (size_t at = 0; at < size; at += run) {
        decoder->Decode(data + at, std::min(run, size - at), pcm);
        if (choice & 8 && at == 0)
            decoder->Reset();
    }
    decoder->Flush(pcm);
    // Output comes in whole frames of the asked format.
    if (pcm.size() % output.nBlockAlign != 0)
        __builtin_trap();
    return 0;
}
