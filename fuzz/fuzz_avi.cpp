// AVI files from bytes: the container, frames at several positions in both requested depths, and the
// sound track as PCM; any input gives frames, sound or a refusal, never a crash, a hang or a read past it.
#include "media/KXAVIAudioDecoder.h"
#include "platform/WinAVIFile.h"
#include "platform/avi/AviFile.h"
#include "platform/winsys/EventLog.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Frames this large decode correctly but slowly; the fuzzer looks at the paths, not at big pictures.
constexpr int64_t kMaxFuzzPixels = 1 << 20;

void DecodeSomeFrames(PAVISTREAM video) {
    std::vector<uint8_t> format(40 + 1024, 0);
    LONG size = LONG(format.size());
    if (AVIStreamReadFormat(video, 0, format.data(), &size) != AVIERR_OK || size < 40) {
        return;
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(format.data());
    if (int64_t(header->biWidth) * (header->biHeight < 0 ? -int64_t(header->biHeight) : header->biHeight) > kMaxFuzzPixels) {
        return;
    }
    const LONG length = AVIStreamLength(video);
    for (WORD bits : {WORD(24), WORD(8)}) {
        header->biBitCount = bits;
        header->biCompression = BI_RGB;
        PGETFRAME frames = AVIStreamGetFrameOpen(video, header);
        if (!frames) {
            continue;
        }
        for (LONG n : {LONG(0), length - 1, length / 2, LONG(1), length}) {
            if (const auto* packed = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, n))) {
                // The whole packed DIB must be there to be read.
                const auto* bytes = reinterpret_cast<const volatile uint8_t*>(packed);
                const size_t total = packed->biSize + packed->biClrUsed * 4 + packed->biSizeImage;
                (void)bytes[total - 1];
            }
        }
        AVIStreamGetFrameClose(frames);
    }
}

void ReadSomeSound(PAVISTREAM audio) {
    LONG size = 0;
    if (AVIStreamReadFormat(audio, 0, nullptr, &size) != AVIERR_OK || size < LONG(sizeof(WAVEFORMATEX))) {
        return;
    }
    std::vector<uint8_t> format(static_cast<size_t>(size));
    if (AVIStreamReadFormat(audio, 0, format.data(), &size) != AVIERR_OK) {
        return;
    }
    KXAVIAudioDecoder decoder(reinterpret_cast<const WAVEFORMATEX*>(format.data()), audio, 1470);
    std::vector<uint8_t> buffer(8192);
    const uint32_t align = decoder.GetPcmFormat().nBlockAlign ? decoder.GetPcmFormat().nBlockAlign : 1;
    for (uint64_t first : {uint64_t(0), uint64_t(1000), uint64_t(10), decoder.GetSampleCount() / 2}) {
        uint32_t bytes = uint32_t(buffer.size());
        decoder.Read(first, uint32_t(buffer.size() / align), buffer.data(), bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (SetEventLogCapture(nullptr), true);
    (void)quiet;
    PAVIFILE file = nullptr;
    if (AviFileOpenMemory(&file, data, size) != AVIERR_OK) {
        return 0;
    }
    AVIFILEINFOA info;
    AVIFileInfoA(file, &info, sizeof(info));
    PAVISTREAM stream = nullptr;
    for (LONG i = 0; i < 4 && AVIFileGetStream(file, &stream, 0, i) == AVIERR_OK; ++i) {
        AVISTREAMINFOA streamInfo;
        if (AVIStreamInfoA(stream, &streamInfo, sizeof(streamInfo)) == AVIERR_OK) {
            if (streamInfo.fccType == streamtypeVIDEO) {
                DecodeSomeFrames(stream);
            } else if (streamInfo.fccType == streamtypeAUDIO) {
                ReadSomeSound(stream);
            }
        }
        AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    return 0;
}
