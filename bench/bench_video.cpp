// Video streams: one frame of a 640x480 FLC decoded in place, one frame of a 320x240 Cinepak AVI decoded
// and converted, and one video frame's worth of IMA ADPCM sound converted to PCM; and one step of a video
// object on a page (the next frame decoded, the object painted and the window presented) on the SDL
// backend with SDL's offscreen video driver, at 800x600 and 1600x1200: the Cinepak film stretched over the
// page and the FLC at its own size.
#include "events/QRVActionContext.h"
#include "events/QRVActionKinds.h"
#include "media/KXAVI.h"
#include "media/KXFlic.h"
#include "media/QRVVideo.h"
#include "model/QRVPageInstance.h"
#include "platform/WinUser.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/builder/VideoWriters.h"
#include "support/player/LoadedPlayerApp.h"
#include "support/video/AviWriter.h"
#include "support/video/FlicWriter.h"
#include "support/video/MediaEncoders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

FlicBytes BenchFlc() {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 256; ++i) {
        rgb.insert(rgb.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    }
    return WriteFlc(640, 480, 67, rgb, FlicPictures(640, 480, 24));
}

// 30 frames of 320x240 at 15 a second, without sound.
bool WriteCinepakFile(const std::string& path) {
    std::vector<TestPicture> pictures;
    for (int i = 0; i < 30; ++i) {
        pictures.push_back(MovingPicture(320, 240, i));
    }
    AviFileSpec spec;
    spec.video.emplace();
    return EncodeVideoTrack("cinepak", pictures, 15, *spec.video) && WriteAviFile(path, spec);
}

void BM_FlicDecodeStep(benchmark::State& state) {
    const FlicBytes file = BenchFlc();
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
    const std::string path = TempPath("cinepak.avi");
    if (!WriteCinepakFile(path)) {
        state.SkipWithError("no cinepak encoder");
        return;
    }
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

enum class KStepFile { Cinepak, Flc };

// A publication of one page of width x height whose video 1 covers the page, decoded, beside its file.
std::string WriteVideoPage(const std::filesystem::path& directory, KStepFile file, int32_t width,
                           int32_t height) {
    qrvbuild::VideoObjectFields video;
    if (file == KStepFile::Cinepak) {
        if (!WriteCinepakFile((directory / "film.avi").string()))
            return {};
        video.flags = QRVVideo::kFitStretched;
        video.resource = {"film.avi", 1, 6};
    } else {
        const FlicBytes flc = BenchFlc();
        std::ofstream((directory / "film.flc").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(flc.data()), std::streamsize(flc.size()));
        video.flags = QRVVideo::kFitNative;
        video.resource = {"film.flc", 1, 7};
    }
    video.hotSpot.graphical.right = width;
    video.hotSpot.graphical.bottom = height;
    qrvbuild::PublicationBuilder builder;
    qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(builder.Root(), 24);
    qrvbuild::PublicationPropertiesFields properties;
    properties.width = width;
    properties.height = height;
    qrvbuild::AddPublicationProperties(publication, properties,
                                       qrvbuild::PublicationPropertiesData(properties));
    qrvbuild::FolderBuilder& chapter = qrvbuild::AddChapter(
        publication, 1, qrvbuild::ChapterPropertiesData(qrvbuild::ChapterPropertiesFields()), {});
    qrvbuild::PageFields page;
    page.right = width;
    page.bottom = height;
    qrvbuild::AddVideo(qrvbuild::AddPage(chapter, 1, qrvbuild::PageData(page)), 1, video);
    const std::string path = (directory / "video.qrv").string();
    return builder.WriteFile(path) ? path : std::string();
}

void PresentDamagedWindows() {
    MSG msg;
    PeekMessageA(&msg, HWND(), 0, 0, PM_NOREMOVE);
}

// Each iteration moves the stopped video on by one frame (a seek decodes it and invalidates the object),
// paints what that invalidated and presents the window.
void BM_VideoStep(benchmark::State& state, KStepFile file, int32_t width, int32_t height) {
    const std::filesystem::path directory = TempPath("page");
    std::filesystem::create_directories(directory);
    const std::string path = WriteVideoPage(directory, file, width, height);
    auto app = std::make_unique<LoadedPlayerApp>();
    if (path.empty() || !app->LoadWithMedia(path) || app->Goto(1) == 0 || app->GetViews().empty()) {
        state.SkipWithError("the page could not be shown");
        std::filesystem::remove_all(directory);
        return;
    }
    QRVPlayerView& view = *app->GetViews().front();
    QRVVideo* video = nullptr;
    view.GetPageInstance()->ForEachObject(
        [&](QRVObject& object) { video = video ? video : dynamic_cast<QRVVideo*>(&object); });
    RECT client{};
    GetClientRect(view.GetWindow(), &client);
    if (!video || !video->IsOpen() || client.right < width || client.bottom < height) {
        state.SkipWithError("the video is not open over the whole page");
        std::filesystem::remove_all(directory);
        return;
    }
    view.Update();
    PresentDamagedWindows();
    QRVVideoObjectAction seek;
    seek.SetTarget(video->GetCode());
    seek.SetActionCode(QRVVideo::kSeekAction);
    seek.SetViewCode(view.GetCode());
    seek.SetPageCode(view.GetCurrentPageCode());
    seek.m_second = QRVVideo::kSeekFromCurrent;
    QRVActionContext context(app.get(), &view, nullptr, nullptr);
    // Where the step's time goes, in µs a step.
    using Clock = std::chrono::steady_clock;
    Clock::duration decode{}, paint{}, present{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // One frame on, or back to the first from the last.
        seek.m_first = video->GetCurrentFrame() < 23 ? 67 : -100000;
        video->HandleAction(seek, context);
        const Clock::time_point decoded = Clock::now();
        view.Update();
        const Clock::time_point painted = Clock::now();
        PresentDamagedWindows();
        decode += decoded - start;
        paint += painted - decoded;
        present += Clock::now() - painted;
    }
    const auto perStep = [&](Clock::duration total) {
        return benchmark::Counter(std::chrono::duration<double, std::micro>(total).count(),
                                  benchmark::Counter::kAvgIterations);
    };
    state.counters["decode_us"] = perStep(decode);
    state.counters["paint_us"] = perStep(paint);
    state.counters["present_us"] = perStep(present);
    app.reset();
    std::filesystem::remove_all(directory);
}

} // namespace

int main(int argc, char** argv) {
    // The page steps draw on SDL's offscreen driver, on a screen that holds the larger page whole.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QRV_SCREEN", "1920x1440x24", 0);
    for (auto [file, name] :
         {std::pair{KStepFile::Cinepak, "cinepak320x240"}, std::pair{KStepFile::Flc, "flc640x480"}})
        for (auto [width, height] : {std::pair{800, 600}, std::pair{1600, 1200}}) {
            const std::string label = std::string("BM_VideoStep/") + name + "/" + std::to_string(width) +
                                      "x" + std::to_string(height);
            benchmark::RegisterBenchmark(label.c_str(), BM_VideoStep, file, width, height)
                ->Unit(benchmark::kMicrosecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
