// Video streams: one frame of a 640x480 FLC decoded in place, one frame of a 320x240 Cinepak AVI decoded
// and converted, and one video frame's worth of IMA ADPCM sound converted to PCM.
#include "media/KXAVI.h"
#include "media/KXFlic.h"
#include "support/video/AviWriter.h"
#include "support/video/FlicWriter.h"
#include "support/video/MediaEncoders.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qrvtest;

// 8-bit pictures with a gradient and a block that moves, so that runs and literals both occur.
std::vector<std::vector<uint8_t>> FlicPictures(int width, int height, int count) {
    std::vector<std::vector<uint8_t>> pictures;
    for (int k = 0; k < count; ++k) {
        std::vector<uint8_t> p(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool block = x / 64 == k % (width / 64) && y / 64 == (k / 3) % (height / 64);
                p[size_t(y) * size_t(width) + size_t(x)] = uint8_t(block ? 255 : (x / 8 + y / 16 + ((x * y) & 3)) & 0xFF);
            }
        }
        pictures.push_back(std::move(p));
    }
    return pictures;
}

std::string TempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/bench_video_" + std::to_string(::getpid()) + "_" + name;
}

void BM_FlicDecodeStep(benchmark::State& state) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 256; ++i) {
        rgb.insert(rgb.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    }
    const FlicBytes file = WriteFlc(640, 480, 67, rgb, FlicPictures(640, 480, 24));
    KXFlic flic;
    if (!flic.Open(file.data(), uint32_t(file.size()))) {
        state.SkipWithError("the animation does not open");
        return;
    }
    uint32_t count = 0, time = 0;
    flic.GetTiming(count, time);
    uint32_t frame = 0;
    int32_t own = -1;
    for (auto _ : state) {
        frame = (frame + 1) % count;
        benchmark::DoNotOptimize(flic.DecodeFrame(frame, own));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FlicDecodeStep);

void BM_AviDecodeStep(benchmark::State& state) {
    std::vector<TestPicture> pictures;
    for (int i = 0; i < 30; ++i) {
        pictures.push_back(MovingPicture(320, 240, i));
    }
    AviFileSpec spec;
    spec.video.emplace();
    if (!EncodeVideoTrack("cinepak", pictures, 15, *spec.video)) {
        state.SkipWithError("no cinepak encoder");
        return;
    }
    const std::string path = TempPath("cinepak.avi");
    WriteAviFile(path, spec);
    KXAVI avi;
    if (!avi.Open(path.c_str(), 24)) {
        state.SkipWithError("the AVI does not open");
        return;
    }
    uint32_t frame = 0;
    int32_t own = -1;
    for (auto _ : state) {
        frame = (frame + 1) % 30;
        benchmark::DoNotOptimize(avi.DecodeFrame(frame, own));
    }
    avi.Close();
    std::remove(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AviDecodeStep);

void BM_AdpcmConvert(benchmark::State& state) {
    const int rate = 22050;
    AviFileSpec spec;
    spec.audio.emplace();
    if (!EncodeAudioTrack("adpcm_ima_wav", TestTone(rate * 5, 2, rate), 2, rate, *spec.audio)) {
        state.SkipWithError("no IMA ADPCM encoder");
        return;
    }
    const std::string path = TempPath("ima.avi");
    WriteAviFile(path, spec);
    KXAVI avi;
    if (!avi.Open(path.c_str(), 24)) {
        state.SkipWithError("the AVI does not open");
        return;
    }
    const uint32_t frameBytes = uint32_t(rate / 15) * 4;
    const uint32_t length = avi.GetPcmLength();
    std::vector<uint8_t> buffer(frameBytes);
    uint32_t position = 0;
    for (auto _ : state) {
        uint32_t bytes = frameBytes;
        if (!avi.ReadAudio(position, buffer.data(), bytes)) {
            position = 0;
            continue;
        }
        position = (position + bytes) % length;
    }
    avi.Close();
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * frameBytes);
}
BENCHMARK(BM_AdpcmConvert);

} // namespace

BENCHMARK_MAIN();
