// A whole 800x600 page composed again through the view's screen buffer and copied to its window.
#include "events/QRVActionKinds.h"
#include "model/QRVPlayerPublication.h"
#include "objects/QRVFrame.h"
#include "objects/QRVGraphicalObject.h"
#include "objects/QRVPlayerObject.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "render/QRVGraphicsContext.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The start-up up to the first page, without the main loop.
class KPageApp : public QRVPlayerApp {
public:
    KPageApp() : QRVPlayerApp(HINSTANCE()) {}
    // Each step builds on the one before: the opener is created before the root is loaded, and the
    // first page's code is read from the publication only once loading has succeeded. False means
    // that the root did not load, the page change returned 0 or no view exists.
    bool ShowFirstPage(const std::string& path) {
        LocatePublication(path.c_str());
        CreateCompiledFileOpener();
        if (!LoadPublicationRoot())
            return false;
        CreateEventQueue();
        QRVPlayerGotoPageAction first;
        first.SetTarget(GetCode());
        first.SetActionCode(kGotoPageAction);
        first.m_gotoPageCode = GetPublication()->GetFirstPageCode();
        return GotoPage(first) != 0 && !GetViews().empty();
    }
};

// The page holds nothing but its colour, so this case gives the base cost of composing and
// copying, against which the pages with objects can be read.
std::string WritePublication() {
    qrvdemo::PublicationRootFields fields;
    fields.width = 800;
    fields.height = 600;
    qrvdemo::DemoChapter chapter;
    chapter.pages = {1};
    chapter.pageColours = {0x00336699};
    chapter.pageWidth = 800;
    chapter.pageHeight = 600;
    fields.chapters = {chapter};
    qrvbuild::PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, fields);
    const std::string path = "/tmp/qrv_bench_page.qrv";
    builder.WriteFile(path);
    return path;
}

// Shows the publication's first page and composes it again, whole, in each iteration, on a screen of the
// given depth.
void RecomposeFirstPage(benchmark::State& state, const std::string& path, int64_t objectsPerPage,
                        int32_t screenBits = 24) {
    KHarnessOptions options;
    options.screen.bitsPerPixel = screenBits;
    // The harness takes the screen depth from the options and must exist before the app, which is
    // destroyed first when the function ends.
    KHeadlessHarness harness(options);
    KPageApp app;
    if (!app.ShowFirstPage(path)) {
        state.SkipWithError("the page could not be shown");
        return;
    }
    QRVPlayerView& view = *app.GetViews().front();
    for (auto _ : state) {
        // Marks the whole view as changed in every pass; without this, the update would have no
        // full page to compose after the first one.
        view.InvalidateAll();
        view.Update();
    }
    // Turns the result into objects per second: a page of 20 objects counts 20 items for each
    // pass.
    state.SetItemsProcessed(state.iterations() * objectsPerPage);
    // Removes the file that the caller wrote, so a path can't be used for a second call unless it
    // is written again.
    std::remove(path.c_str());
}

void BM_RecomposeWholePage(benchmark::State& state) {
    // The library may call this function several times while it settles the number of iterations.
    // The file is written anew in each call, outside the timed loop.
    RecomposeFirstPage(state, WritePublication(), 1);
}
BENCHMARK(BM_RecomposeWholePage)->Unit(benchmark::kMicrosecond);

// A page object that fills its rectangle with one colour, as an opaque picture would.
class KBenchFill : public QRVGraphicalObject {
public:
    // The same kind is used to register the class and to write the page's records; the two must
    // agree for the records to become objects of this class.
    static constexpr int16_t kKind = 98;
    KBenchFill(uint32_t classWord, int32_t number) : QRVGraphicalObject(classWord, number) {}
    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override {
        QRVRect area;
        // Only the part of the object inside the clip is filled, and nothing is drawn when the two
        // don't overlap.
        if (area.SetIntersection(clip, GetBounds())) {
            // The colour follows from the object's number: number 1 gives 12, 243, 128 and number
            // 20 gives 240, 15, 128. Above 21 the product no longer fits a colour byte.
            const COLORREF colour = RGB(GetCode().m_Number * 12, 255 - GetCode().m_Number * 12, 128);
            context.SetSolidBrush(colour);
            context.SetSolidPen(colour);
            context.DrawRectangle(area);
        }
        // The base class paints after the fill, and also when the object lies outside the clip.
        QRVGraphicalObject::Paint(clip, context);
    }
    bool HasNoPicture(bool) override { return false; }
};
using KPlayerBenchFill = QRVPlayerObject<KBenchFill, QRVGraphicalObject::QRVGraphicalObjectProperties>;
// This object is constructed during static initialisation, so the kind is registered before main
// runs a benchmark that loads such a page.
const QRVClassRegistration benchFillRegistration(1, KBenchFill::kKind, QRVCreateObject<KPlayerBenchFill>);

constexpr int32_t kObjectCount = 20;

// An 800x600 page of twenty overlapping objects, the first covering the whole page; composed objects
// have own surfaces, opacity 128 and a shadow.
std::string WriteObjectPage(bool composed) {
    qrvbuild::PublicationBuilder builder;
    qrvbuild::PublicationPropertiesFields properties;
    properties.width = 800;
    properties.height = 600;
    qrvbuild::PageFields pageFields;
    pageFields.right = 800;
    pageFields.bottom = 600;
    qrvbuild::FolderBuilder& page = qrvbuild::AddOnePagePublication(builder.Root(), properties, pageFields);
    for (int32_t i = 0; i < kObjectCount; ++i) {
        qrvbuild::GraphicalObjectFields fields;
        // Later objects are 400 by 300, each 20 to the right of and 15 below the one before. The
        // last, with i = 19, spans 380, 285 to 780, 585 and so still lies wholly on the page.
        fields.left = i == 0 ? 0 : 20 * i;
        fields.top = i == 0 ? 0 : 15 * i;
        fields.right = i == 0 ? 800 : fields.left + 400;
        fields.bottom = i == 0 ? 600 : fields.top + 300;
        // The object that covers the page stays opaque and without a shadow even in the composed
        // case.
        if (composed && i != 0) {
            fields.opacity = 128;
            fields.shadowX = 6;
            fields.shadowY = 4;
        }
        qrvbuild::FolderBuilder& object =
            page.Record(1, KBenchFill::kKind, i + 1, qrvbuild::GraphicalData(fields));
        qrvbuild::AddGraphicalSubFolders(object, fields);
    }
    // Each variant has a file name of its own, so one never overwrites the other.
    const std::string path = composed ? "/tmp/qrv_bench_composed.qrv" : "/tmp/qrv_bench_objects.qrv";
    builder.WriteFile(path);
    return path;
}

void BM_RecomposePage(benchmark::State& state, bool composed) {
    RecomposeFirstPage(state, WriteObjectPage(composed), kObjectCount);
}
BENCHMARK_CAPTURE(BM_RecomposePage, objects / 800x600, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RecomposePage, composed / 800x600, true)->Unit(benchmark::kMicrosecond);

constexpr int32_t kButtonCount = 20;

// An 800x600 page of widgets: a gradient background over the whole page, a bevelled border and a frame
// holding twenty buttons in four rows, laid out from the frame's edges.
std::string WriteWidgetPage() {
    qrvbuild::PublicationBuilder builder;
    qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(builder.Root(), 24);
    qrvbuild::PublicationPropertiesFields properties;
    properties.width = 800;
    properties.height = 600;
    qrvbuild::AddPublicationProperties(publication, properties,
                                       qrvbuild::PublicationPropertiesData(properties));
    qrvbuild::ChapterPropertiesFields chapterFields;
    chapterFields.width = chapterFields.height = 0;
    qrvbuild::FolderBuilder& chapter =
        qrvbuild::AddChapter(publication, 1, qrvbuild::ChapterPropertiesData(chapterFields), {});
    qrvbuild::PageFields pageFields;
    pageFields.right = 800;
    pageFields.bottom = 600;
    qrvbuild::FolderBuilder& page = qrvbuild::AddPage(chapter, 1, qrvbuild::PageData(pageFields));
    qrvbuild::BackgroundFields background;
    background.graphical.right = 800;
    background.graphical.bottom = 600;
    background.kind = 2;
    background.colour = 0x00402010;
    background.secondColour = 0x00F0E0C0;
    background.direction = 0;
    qrvbuild::AddBackground(page, 1, background);
    qrvbuild::BorderFields border;
    border.graphical.left = 20, border.graphical.top = 20, border.graphical.right = 780;
    border.graphical.bottom = 580;
    border.kind = 100;
    border.width = 4;
    qrvbuild::AddBorder(page, 2, border);
    qrvbuild::HotSpotFields frame;
    frame.graphical.left = 50, frame.graphical.top = 50, frame.graphical.right = 750;
    frame.graphical.bottom = 550;
    qrvbuild::FolderBuilder& frameFolder = qrvbuild::AddFrame(page, 3, frame);
    for (int32_t i = 0; i < kButtonCount; ++i) {
        qrvbuild::ButtonFields button;
        qrvbuild::GraphicalObjectFields& fields = button.hotSpot.graphical;
        // The remainder gives one of five columns and the quotient one of four rows. Button 19 is
        // in column 4 and row 3, at 560, 380 to 680, 480, which fits the frame's 700 by 500.
        fields.left = 20 + 135 * (i % 5);
        fields.top = 20 + 120 * (i / 5);
        fields.right = fields.left + 120;
        fields.bottom = fields.top + 100;
        fields.horizontalMode = fields.verticalMode = 0;
        // Button numbers run from 10 to 29, clear of the 1 to 3 used on the page.
        qrvbuild::AddButton(frameFolder, 10 + i, button);
    }
    const std::string path = "/tmp/qrv_bench_widgets.qrv";
    builder.WriteFile(path);
    return path;
}

void BM_RecomposeWidgets(benchmark::State& state, int32_t screenBits) {
    // The 3 stands for the background, the border and the frame, so a pass counts 23 items.
    RecomposeFirstPage(state, WriteWidgetPage(), kButtonCount + 3, screenBits);
}
// The name set here replaces the one the macro would make, which lists the widget page beside the
// other BM_RecomposePage results.
BENCHMARK_CAPTURE(BM_RecomposeWidgets, 24, 24)
    ->Name("BM_RecomposePage/widgets/800x600")
    ->Unit(benchmark::kMicrosecond);
// The same page on a 16-bit screen: the last argument reaches bitsPerPixel in the harness options,
// so the difference from the 24-bit run is the cost of the depth.
BENCHMARK_CAPTURE(BM_RecomposeWidgets, 16, 16)
    ->Name("BM_RecomposePage/widgets/800x600/16-bit")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RecomposeWidgets, 8, 8)
    ->Name("BM_RecomposePage/widgets/800x600/8-bit")
    ->Unit(benchmark::kMicrosecond);

// A graphical object with nothing to draw, for the layout alone.
class KLayoutObject : public QRVGraphicalObject {
public:
    KLayoutObject(uint32_t classWord, int32_t number) : QRVGraphicalObject(classWord, number) {}
};
using KPlayerLayoutObject = QRVPlayerObject<KLayoutObject, QRVGraphicalObject::QRVGraphicalObjectProperties>;

// A frame of n objects in a grid, every third one of a fixed size and the others stretching, laid out
// again at two sizes in turn.
void BM_Layout(benchmark::State& state) {
    // The number comes from Arg below, 200 objects.
    const auto count = static_cast<int32_t>(state.range(0));
    QRVPlayerFrame frame(QRVObjectCode(1, QRVFrame::kKind, 1).GetClassWord(), 1);
    QRVGraphicalObjectContainerManager& layout = frame.GetContainerManager();
    layout.SetDesignRect(QRVRect(0, 0, 1000, 1000));
    for (int32_t i = 0; i < count; ++i) {
        // The frame itself has number 1, so its objects are numbered from 2.
        auto* object = new KPlayerLayoutObject(QRVObjectCode(1, 99, i + 2).GetClassWord(), i + 2);
        QRVGraphicalObject::QRVGraphicalObjectProperties& record = object->GetKindProperties();
        // Twenty columns 49 apart hold objects 40 wide, and rows are 43 apart for a height of 30.
        // Object 199 lies at 931, 387. Up to 460 objects, or 23 rows, stay inside the design
        // height of 1000.
        const int32_t left = 49 * (i % 20), top = 43 * (i / 20);
        record.m_DesignRect = QRVRect(left, top, left + 40, top + 30);
        // Mode 0 keeps the size and mode 1 stretches; of 200 objects 67 are fixed and 133 stretch.
        record.m_HorizontalMode = record.m_VerticalMode = i % 3 == 0 ? 0 : 1;
        frame.InsertAfter(object, nullptr);
    }
    bool wide = false;
    for (auto _ : state) {
        // Flipping before use makes the first pass go from the design size to 1600 by 1200, and
        // gives every later pass a size that differs from the last, so there is a new layout to
        // work out each time.
        wide = !wide;
        layout.SetContainerRect(wide ? QRVRect(0, 0, 1600, 1200) : QRVRect(0, 0, 1000, 1000));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Layout)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
