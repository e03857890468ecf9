// Transition effects: one step from the middle of each effect (its drawing, the paint of what it
// invalidated and the present of the damaged window) on the SDL backend with SDL's offscreen video
// driver, at 800x600 and 1600x1200; and a 60-second publication whose pages change every 3 s with the
// nine effects in turn, played headless to its end.
#include "events/QRVActionKinds.h"
#include "fx/QRVTimedFX.h"
#include "model/QRVPlayerPublication.h"
#include "platform/Backend.h"
#include "platform/WinUser.h"
#include "platform/winsys/WindowSystem.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "qrvfile/KXWin32File.h"
#include "qrvfile/QRVCompiledFile.h"
#include "render/QRVScreenBuffer.h"
#include "support/builder/EffectWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"
#include "support/player/HeadlessRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each effect with a record that makes many small pieces where it has any.
std::vector<qrvbuild::EffectReference> NineEffects(int16_t durationMs) {
    qrvbuild::ShapeValues star;
    star.shape = 2;
    star.rotation = 90;
    star.columns = 3;
    star.rows = 3;
    star.duration = uint32_t(durationMs);
    // The order must match names[] in main, which passes only an index into this list: index 3,
    // for example, has to be Jigsaw in both.
    return {{"Fade", qrvbuild::FadeRecord(durationMs, 8)},
            {"Pixel", qrvbuild::PixelRecord(uint32_t(durationMs), 0)},
            {"Blind", qrvbuild::BlindRecord(8, 3, durationMs, 1, 1)},
            {"Jigsaw", qrvbuild::BlockRecord(8, 6, uint32_t(durationMs), 10)},
            {"Scroll", qrvbuild::ScrollRecord(1, 0, uint32_t(durationMs), 0)},
            {"Block", qrvbuild::BlockRecord(16, 12, uint32_t(durationMs), 8)},
            {"Slide", qrvbuild::SlideRecord(0, -1, uint32_t(durationMs))},
            {"Zoom", qrvbuild::ZoomRecord(uint32_t(durationMs), 0x15)},
            {"Shape", qrvbuild::ShapeRecord(star)}};
}

// Writes one chapter with pages numbered from 1 and returns the path it was given, so that a
// caller can keep it. Removing the file is left to the caller.
std::string WritePublication(const std::string& path, int32_t width, int32_t height, int32_t pages,
                             int32_t advanceMs, const std::vector<qrvbuild::EffectReference>& exits) {
    qrvdemo::PublicationRootFields fields;
    fields.width = width;
    fields.height = height;
    qrvdemo::DemoChapter chapter;
    for (int32_t page = 1; page <= pages; ++page) {
        chapter.pages.push_back(page);
        // The factor runs from 1 to 7, so two neighbouring pages never share a colour and a
        // transition between them has pixels to change. Page 1 gets factor 2, 0x00204060, and page
        // 7 gets factor 1 again.
        chapter.pageColours.push_back(0x00102030u * uint32_t(page % 7 + 1));
    }
    chapter.pageWidth = width;
    chapter.pageHeight = height;
    chapter.autoAdvanceMs = advanceMs;
    chapter.exitEffects = exits;
    fields.chapters = {chapter};
    qrvbuild::PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, fields);
    builder.WriteFile(path);
    return path;
}

class KPageApp : public QRVPlayerApp {
public:
    KPageApp() : QRVPlayerApp(HINSTANCE()) {}
    // Goes through the start-up by hand, without a main loop. The publication is asked for its
    // first page only after its root has loaded. After a true result the list of views is not
    // empty, which callers rely on when they take front().
    bool ShowFirstPage(const std::string& path) {
        LocatePublication(path.c_str());
        CreateCompiledFileOpener();
        if (!LoadPublicationRoot())
            return false;
        CreateEventQueue();
        QRVPlayerGotoPageAction first;
        first.m_gotoPageCode = GetPublication()->GetFirstPageCode();
        return GotoPage(first) != 0 && !GetViews().empty();
    }
};

// The reference as a record holds it, read from a file of its own.
QRVFXManager::FXParams ReadReference(const qrvbuild::EffectReference& written) {
    // FXParams gets its values by reading an open compiled file, so the built record makes a round
    // trip through a file on disk. If that file does not open, the reference goes back as it was
    // constructed.
    const std::string path = "/tmp/qrv_bench_fx_reference.qrv";
    qrvbuild::PublicationBuilder builder;
    qrvbuild::AddEffectReference(builder.Root(), written);
    builder.WriteFile(path);
    QRVFXManager::FXParams reference;
    QRVCompiledFile file(new KXWin32File(path.c_str()));
    if (file.Open(false, false)) {
        const uint8_t root[4] = {0, 0, 0, 0};
        file.OpenFolder(root, 4, false, false, true);
        reference.Read(file);
        file.Close();
    }
    std::remove(path.c_str());
    return reference;
}

// The peek is made for its side effect: neither its result nor msg is looked at, and PM_NOREMOVE
// leaves a waiting message in the queue.
void PresentDamagedWindows() {
    MSG msg;
    PeekMessageA(&msg, HWND(), 0, 0, PM_NOREMOVE);
}

void BM_TransitionStep(benchmark::State& state, size_t effectIndex, int32_t width, int32_t height) {
    const std::string path = WritePublication("/tmp/qrv_bench_fx_step.qrv", width, height, 1, -1, {});
    auto app = std::make_unique<KPageApp>();
    if (!app->ShowFirstPage(path)) {
        state.SkipWithError("the page could not be shown");
        return;
    }
    // Both references point into objects reached through app, which therefore has to live until
    // the loop has ended.
    QRVPlayerView& view = *app->GetViews().front();
    QRVScreenBuffer& buffer = *view.GetScreenBuffer();
    const qrvbuild::EffectReference effectReference = NineEffects(500)[effectIndex];
    const QRVFXManager::FXParams reference = ReadReference(effectReference);
    // The cast is not checked at run time, so an effect added to NineEffects must also be created
    // as a QRVTimedFX.
    auto* effect =
        static_cast<QRVTimedFX*>(app->GetEffectManager()->CreateEffect(reference, &buffer, nullptr, &view));
    buffer.SetTransition(effect);
    for (auto _ : state) {
        // The untimed part restarts the effect, draws the step just before the middle and presents
        // it. The timed part then pays only for what changes between the two positions. With a
        // total of 100 and an increment of 4, this part draws position 46 and the timed part
        // position 50.
        state.PauseTiming();
        effect->Start(0);
        const int32_t middle = effect->GetTotal() / 2;
        effect->DrawStep(middle - effect->GetIncrement());
        view.Flush();
        PresentDamagedWindows();
        state.ResumeTiming();
        effect->DrawStep(middle);
        view.Flush();
        PresentDamagedWindows();
    }
    state.SetLabel(effectReference.name);
    std::remove(path.c_str());
}

void BM_TimedRunWithTransitions(benchmark::State& state) {
    // Twenty pages of three seconds; each leaves with the next of the nine effects.
    std::vector<qrvbuild::EffectReference> exits;
    // Each effect lasts 1000 ms here. The list wraps round after nine entries, so entry 9 is Fade
    // again and entry 19 is 19 % 9 = 1, Pixel.
    const std::vector<qrvbuild::EffectReference> nine = NineEffects(1000);
    for (size_t i = 0; i < 20; ++i)
        exits.push_back(nine[i % nine.size()]);
    // The 2000 ms before a page advances and the 1000 ms of its effect make three seconds, and
    // twenty such pages fill the 60000 ms that the script below plays.
    const std::string path = WritePublication("/tmp/qrv_bench_fx_run.qrv", 640, 480, 20, 2000, exits);
    for (auto _ : state)
        PlayHeadless(path, "60000 end\n");
    std::remove(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // The step benchmarks draw on SDL's offscreen driver; the timed run brings its own headless backend.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The last argument 0 keeps a driver that is already set in the environment, so another one
    // can be chosen from the shell.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Benchmarks have to be registered before RunSpecifiedBenchmarks, which runs those that are
    // registered and match the filter from the command line.
    benchmark::RegisterBenchmark("BM_TimedRunWithTransitions", BM_TimedRunWithTransitions)
        ->Unit(benchmark::kMillisecond);
    const char* names[] = {"Fade", "Pixel", "Blind", "Jigsaw", "Scroll", "Block", "Slide", "Zoom", "Shape"};
    for (size_t effect = 0; effect < 9; ++effect) {
        // Nine effects at two sizes give eighteen benchmarks, with names such as
        // BM_TransitionStep/Fade/800x600.
        for (auto [width, height] : {std::pair{800, 600}, std::pair{1600, 1200}}) {
            const std::string name = std::string("BM_TransitionStep/") + names[effect] + "/" +
                                     std::to_string(width) + "x" + std::to_string(height);
            benchmark::RegisterBenchmark(name.c_str(), BM_TransitionStep, effect, width, height)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
