// Objects that move and slideshows: one tick of a bouncing object over a full page with its recomposition
// and present, the same tick between two pixel steps, and a minute of a slideshow page played headless.
#include "player/QRVUpdateController.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/EffectWriters.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/MotionWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/builder/ResourceWriters.h"
#include "support/headless/Harness.h"
#include "support/pictures/PictureWriters.h"
#include "support/player/HeadlessRun.h"
#include "support/player/LoadedPlayerApp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int32_t kPageWidth = 800, kPageHeight = 600;
// The count includes the first object, which covers the whole page.
constexpr int32_t kStillObjects = 20;

// The chapter's one page of 800x600 in a publication of that size.
qrvbuild::FolderBuilder& AddFullPage(qrvbuild::PublicationBuilder& builder) {
    // The folders are nested as publication, chapter and page. Callers add their objects to the
    // returned page folder and write the builder to a file afterwards.
    qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(builder.Root(), 24);
    qrvbuild::PublicationPropertiesFields properties;
    properties.width = kPageWidth;
    properties.height = kPageHeight;
    qrvbuild::AddPublicationProperties(publication, properties,
                                       qrvbuild::PublicationPropertiesData(properties));
    qrvbuild::FolderBuilder& chapter = qrvbuild::AddChapter(
        publication, 1, qrvbuild::ChapterPropertiesData(qrvbuild::ChapterPropertiesFields()), {});
    qrvbuild::PageFields page;
    page.right = kPageWidth;
    page.bottom = kPageHeight;
    return qrvbuild::AddPage(chapter, 1, qrvbuild::PageData(page));
}

// The four numbers are edges, not a position and a size: Solid(100, 100, 300, 250) is 200 wide and
// 150 high.
qrvbuild::BackgroundFields Solid(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    qrvbuild::BackgroundFields fields;
    fields.kind = 1;
    fields.colour = colour;
    fields.graphical.left = left;
    fields.graphical.top = top;
    fields.graphical.right = right;
    fields.graphical.bottom = bottom;
    return fields;
}

// A solid object of the size that bounces without end once it is shown, moved by controller 100.
void AddBouncer(qrvbuild::FolderBuilder& page, int32_t number, qrvbuild::BackgroundFields fields,
                uint8_t mode) {
    // The last value names the controller and must equal the number given to
    // AddAnimationController below. As fields is a copy, the caller's record stays unchanged.
    fields.graphical.shownAnimation = {0, 9, 100};
    qrvbuild::FolderBuilder& object = qrvbuild::AddBackground(page, number, fields);
    qrvbuild::AnimationControllerFields bounce;
    bounce.mode = mode;
    bounce.speed = 3;
    qrvbuild::AddAnimationController(object, 100, bounce);
}

std::string WriteBouncePage() {
    qrvbuild::PublicationBuilder builder;
    qrvbuild::FolderBuilder& page = AddFullPage(builder);
    for (int32_t i = 0; i < kStillObjects; ++i) {
        // Object 0 covers the page; the others are 300 by 200 and each lies 30 to the right of and
        // 20 below the one before, so they overlap. Object 10 starts at 300, 200.
        const int32_t left = i == 0 ? 0 : 30 * i, top = i == 0 ? 0 : 20 * i;
        qrvbuild::AddBackground(page, i + 1,
                                i == 0 ? Solid(0, 0, kPageWidth, kPageHeight, 0x336699)
                                       : Solid(left, top, left + 300, top + 200, 0x102030u * uint32_t(i)));
    }
    // The still objects take the numbers 1 to 20, so the bouncer gets 21.
    AddBouncer(page, kStillObjects + 1, Solid(100, 100, 300, 250, 0x00C0FF), 1);
    const std::string path = "/tmp/qrv_bench_motion_tick.qrv";
    builder.WriteFile(path);
    return path;
}

// The message itself is of no interest here: msg is never read, and PM_NOREMOVE keeps the queue as
// it was.
void PresentDamagedWindows() {
    MSG msg;
    PeekMessageA(&msg, HWND(), 0, 0, PM_NOREMOVE);
}

// Each iteration moves the clock by stepMs, runs the due timed objects, composes what changed and
// presents it.
void BM_AnimationTick(benchmark::State& state, DWORD stepMs) {
    // The harness is declared before the app and so is destroyed after it; the app runs on the
    // clock that the harness moves.
    KHeadlessHarness harness;
    LoadedPlayerApp app;
    const std::string path = WriteBouncePage();
    if (!app.Load(path) || app.Goto(1) == 0 || app.GetViews().empty()) {
        state.SkipWithError("the page could not be shown");
        return;
    }
    QRVPlayerView& view = *app.GetViews().front();
    // This first update composes the freshly shown page outside the loop, so the first timed pass
    // is not charged for it.
    view.Update();
    for (auto _ : state) {
        // The order matters: the controller looks for due objects at the new time, the update
        // composes what they changed, and only then is there something to present.
        harness.Advance(stepMs);
        app.GetUpdateController()->Run();
        view.Update();
        PresentDamagedWindows();
    }
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_AnimationTick, 800x600, 10)->Unit(benchmark::kMicrosecond);
// With a step of 0 the clock stands still, which leaves the cost of a tick that moves nothing, for
// comparison with the 10 ms step above.
BENCHMARK_CAPTURE(BM_AnimationTick, unchanged, 0)->Unit(benchmark::kMicrosecond);

// Five pictures of 400x300 beside the publication, three seconds each with its own effect, without end;
// beside the slideshow an object bounces and another follows a path to and fro.
std::string WriteSlideshowPublication(const std::filesystem::path& directory) {
    qrvbuild::PublicationBuilder builder;
    qrvbuild::FolderBuilder& page = AddFullPage(builder);
    qrvbuild::SlideshowFields show;
    show.repeat = -1;
    // The area is 450 - 50 = 400 wide and 350 - 50 = 300 high, the size of the pictures written
    // below, so the two should be changed together.
    show.hotSpot.graphical.left = 50;
    show.hotSpot.graphical.top = 50;
    show.hotSpot.graphical.right = 450;
    show.hotSpot.graphical.bottom = 350;
    show.hotSpot.graphical.placement.keepAspect = 0;
    show.hotSpot.graphical.effectOnView = 0;
    // The loop below takes one entry for each slide, so this table needs at least as many entries
    // as there are slides.
    const qrvbuild::EffectReference effects[] = {{"Fade", qrvbuild::FadeRecord(1000, 20)},
                                                 {"Blind", qrvbuild::BlindRecord(8, 0, 1000, 0, 0)},
                                                 {"Slide", qrvbuild::SlideRecord(400, 0, 1000)},
                                                 {"Zoom", qrvbuild::ZoomRecord(1000, 0)},
                                                 {"Pixel", qrvbuild::PixelRecord(1000, 0)}};
    for (int32_t i = 0; i < 5; ++i) {
        const std::string name = "slide" + std::to_string(i) + ".bmp";
        // The slide's index shifts the horizontal ramp by 50 and sets the low byte, so no two
        // pictures are alike. The top left pixel of slide 2 is 100 << 16 | 80, or 0x640050.
        WriteFileBytes((directory / name).string(), WriteBmp(Bmp24(400, 300, [i](int x, int y) {
                           return uint32_t((x + 50 * i) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
                                  uint32_t(40 * i);
                       })));
        // The number 11 + i ties the slide to its picture and must match the one given to
        // AddExternalResourceObject below: slides 0 to 4 use 11 to 15.
        show.slides.push_back({3000, {4, 0, 11 + i}, effects[i]});
    }
    qrvbuild::FolderBuilder& slideshow = qrvbuild::AddSlideshow(page, 1, show);
    for (int32_t i = 0; i < 5; ++i)
        qrvbuild::AddExternalResourceObject(slideshow, 11 + i, {"slide" + std::to_string(i) + ".bmp", 1, 2});
    AddBouncer(page, 2, Solid(500, 50, 600, 125, 0xFF8000), 1);
    qrvbuild::BackgroundFields travelling = Solid(500, 400, 560, 440, 0x00FF80);
    travelling.graphical.shownAnimation = {0, 9, 100};
    qrvbuild::FolderBuilder& object = qrvbuild::AddBackground(page, 3, travelling);
    qrvbuild::AnimationControllerFields path;
    path.mode = 0;
    // The points alternate between x 530 and 750 while y grows by 5, from 530, 420 to 750, 565.
    // The first is the centre of the object's rectangle and takes no time. The other 29 take 2000
    // each, 58000 together, which nearly fills the minute played.
    for (int32_t leg = 0; leg < 30; ++leg)
        path.path.push_back(
            {leg % 2 ? 750 : 530, 420 + 5 * leg, leg == 0 ? uint16_t(0) : uint16_t(2000), 255});
    qrvbuild::AddAnimationController(object, 100, path);
    const std::string file = (directory / "slideshow.qrv").string();
    builder.WriteFile(file);
    return file;
}

void BM_SlideshowMinute(benchmark::State& state) {
    const std::filesystem::path directory = "/tmp/qrv_bench_motion";
    std::filesystem::create_directories(directory);
    // The pictures and the publication are written once, before the loop, so the measured time
    // holds only the playing.
    const std::string path = WriteSlideshowPublication(directory);
    for (auto _ : state)
        PlayHeadless(path, "60000 end\n");
    // Takes the pictures away together with the publication, as they share the directory.
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SlideshowMinute)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
