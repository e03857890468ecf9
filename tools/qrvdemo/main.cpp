// qrvdemo OUT: writes the demo publication to OUT, and beside it its cursor, demo.cur, and its pictures.
#include "qrvdemo/DemoCursor.h"
#include "qrvdemo/DemoMotion.h"
#include "qrvdemo/DemoObjects.h"
#include "qrvdemo/DemoPictureFormats.h"
#include "qrvdemo/DemoPictures.h"
#include "qrvdemo/DemoPrint.h"
#include "qrvdemo/DemoSound.h"
#include "qrvdemo/DemoText.h"
#include "qrvdemo/DemoVideo.h"
#include "qrvdemo/DemoWeb.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/EffectWriters.h"
#include "support/pictures/PictureWriters.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qrvdemo::DemoChapter;

// A 320 x 200 cover of eight bands of colour with a light frame.
std::vector<uint8_t> CoverPicture() {
    InternalPicture cover;
    cover.width = 320;
    cover.height = 200;
    cover.bits = 8;
    cover.coloursUsed = 9;
    for (uint32_t rgb :
         {0x203060u, 0x304880u, 0x4060A0u, 0x5078C0u, 0x6090D0u, 0x70A8E0u, 0x80C0F0u, 0x90D8FFu, 0xF0F0F0u})
        cover.colours.insert(cover.colours.end(),
                             {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), uint8_t(0)});
    std::vector<uint8_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[size_t(y * 320 + x)] = uint8_t(x < 4 || y < 4 || x >= 316 || y >= 196 ? 8 : y / 25);
    InternalRect rect;
    rect.right = 320;
    rect.bottom = 200;
    rect.data = pixels;
    cover.frames = {{{rect}}};
    return WriteInternalPicture(cover);
}

constexpr int16_t kTransitionMs = 1000;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrvdemo OUT\n");
        return 2;
    }
    qrvbuild::PublicationBuilder builder;
    qrvdemo::PublicationRootFields fields;
    // Every page moves on by itself after three seconds, and each chapter's last page to the first page of
    // the chapter after it in this list, so the whole demo plays without input: Welcome, Tour, Notes (in a
    // window of its own), Pictures, Services, Transitions, then the Score, a short quiz. The list holds
    // chapters in that order; pages are smaller than the window, so that each page's colour shows around it.
    DemoChapter welcome{1, {1, 2}, false, "Welcome", 3000};
    welcome.pageColours = {0x00C08040, 0x004080C0};
    DemoChapter tour{2, {3, 4, 5}, false, "Tour", 3000};
    tour.pageColours = {0x000000C0, 0x0000C000, 0x00C00000};
    DemoChapter notes{3, {6}, true, "Notes", 3000};
    notes.pageColours = {0x0080C0C0};
    DemoChapter pictures{5, {8, 9, 80}, false, "Pictures", 3000};
    pictures.pageColours = {0x00303030, 0x00E0E0E0, 0x00607080};
    pictures.addPageObjects = [](qrvbuild::PublicationBuilder& b, qrvbuild::FolderBuilder& page, size_t i) {
        if (i < qrvdemo::kDemoPicturePages)
            qrvdemo::AddDemoPictures(b, page, i);
    };
    // The Services page marks itself, lists the bookmarks, goes back to the mark and opens about.txt; the
    // next page shows about.htm in a web pane.
    DemoChapter services{6, {10, qrvdemo::kDemoWebPage}, false, "Services", 3000};
    services.pageColours = {0x00A0A0A0, 0x00806040};
    services.serviceAreas = true;
    services.addPageObjects = [](qrvbuild::PublicationBuilder& b, qrvbuild::FolderBuilder& page, size_t i) {
        if (i == 1)
            qrvdemo::AddDemoWebPane(b, page);
    };
    // Each page of the Transitions chapter leaves with one of the nine transitions: the next page's colour
    // comes over it.
    DemoChapter transitions{7, {11, 12, 13, 14, 15, 16, 17, 18, 19}, false, "Transitions", 3000};
    transitions.pageColours = {0x00C08040, 0x004080C0, 0x000000C0, 0x0000C000, 0x00C00000,
                               0x00808000, 0x00008080, 0x00800080, 0x00404040};
    qrvbuild::ShapeValues star;
    star.shape = 2;
    star.points = 5;
    star.pointRatio = 200;
    star.rotation = 180;
    star.columns = 2;
    star.duration = kTransitionMs;
    transitions.exitEffects = {{"Fade", qrvbuild::FadeRecord(kTransitionMs, 16)},
                               {"Pixel", qrvbuild::PixelRecord(kTransitionMs, 0)},
                               {"Blind", qrvbuild::BlindRecord(6, 3, kTransitionMs, 1, 1)},
                               {"Jigsaw", qrvbuild::BlockRecord(5, 6, kTransitionMs, 10)},
                               {"Scroll", qrvbuild::ScrollRecord(1, 0, kTransitionMs, 1)},
                               {"Block", qrvbuild::BlockRecord(8, 6, kTransitionMs, 8)},
                               {"Slide", qrvbuild::SlideRecord(0, -1, kTransitionMs)},
                               {"Zoom", qrvbuild::ZoomRecord(kTransitionMs, 0x06)},
                               {"Shape", qrvbuild::ShapeRecord(star)}};
    // The quiz's score goes into score.txt beside the publication. The Score is the tour's last page.
    // The Video chapter: a film decoded and timed by its sound, whose end moves on, then an animation
    // played by the MCI device.
    DemoChapter video{
        11, {qrvdemo::kDemoVideoFirstPage, qrvdemo::kDemoVideoFirstPage + 1}, false, "Video", 3000};
    video.pageColours = {0x00201810, 0x00402010};
    video.addPageObjects = [](qrvbuild::PublicationBuilder& b, qrvbuild::FolderBuilder& page, size_t i) {
        qrvdemo::AddDemoVideo(b, page, i);
    };
    DemoChapter score{4, {7}, false, "Score"};
    score.pageColours = {0x0040C080};
    score.firstPage = qrvdemo::ScoreReport("score.txt", builder.Version());
    // Then it prints itself and the score file, with no dialog, on the default printer (scripts/play
    // names a folder).
    score.firstPage.events.front().actions.push_back(
        qrvdemo::PrintRequest({0, 4, 7}, 0, "", 400, builder.Version()));
    score.firstPage.events.front().actions.push_back(
        qrvdemo::PrintRequest({0, 4, 7}, 0x10000000u, "score.txt", 500, builder.Version()));
    // Its "Print" button asks: this page or every page of the demo.
    score.addPageObjects = [](qrvbuild::PublicationBuilder& b, qrvbuild::FolderBuilder& page, size_t) {
        qrvdemo::AddDemoPrintButton(page, 3, 7, b.Version());
    };
    // Chapters of their own files come between the Transitions and the Score, each on page numbers of
    // its own.
    fields.chapters = {welcome,
                       tour,
                       notes,
                       pictures,
                       services,
                       transitions,
                       qrvdemo::DemoTextChapter(),
                       qrvdemo::DemoObjectsChapter(),
                       qrvdemo::MotionChapter(),
                       video,
                       qrvdemo::SoundChapter(),
                       score};
    for (size_t i = 0; i + 1 < fields.chapters.size(); ++i)
        fields.chapters[i].continuesTo = fields.chapters[i + 1].pages.front();
    for (DemoChapter& chapter : fields.chapters) {
        chapter.pageWidth = 400;
        chapter.pageHeight = 300;
    }
    fields.flags |= 0x100;
    // Left alone on its last page for 15 seconds, the demo starts again on its Welcome page, as a kiosk.
    fields.flags |= 0x1;
    fields.timeOutSeconds = 15;
    fields.timeOutPage = 1;
    // The demo's own pointer lies beside the publication.
    fields.defaultCursor = {"demo.cur", 1, 1};
    // The Services chapter's web pane needs the container library.
    fields.containerLibrary = true;
    qrvdemo::AddPublicationRoot(builder, fields);
    // The cover that shows while the demo loads: stored in the publication as its internal picture 1.
    builder.TopLevel(1).Data(CoverPicture());
    if (!builder.WriteFile(argv[1])) {
        std::fprintf(stderr, "qrvdemo: cannot write %s\n", argv[1]);
        return 1;
    }
    const std::string cursorPath = (std::filesystem::path(argv[1]).parent_path() / "demo.cur").string();
    if (!qrvdemo::WriteDemoCursor(cursorPath)) {
        std::fprintf(stderr, "qrvdemo: cannot write %s\n", cursorPath.c_str());
        return 1;
    }
    // The Pictures chapter's files lie beside the publication too.
    const std::filesystem::path directory = std::filesystem::path(argv[1]).parent_path();
    if (!qrvdemo::WriteDemoPictureFiles(directory.empty() ? "." : directory.string()) ||
        !qrvdemo::WriteDemoFormatFiles(directory.empty() ? "." : directory.string()) ||
        !qrvdemo::WriteDemoTextFiles(directory.empty() ? "." : directory.string()) ||
        !qrvdemo::WriteDemoObjectFiles(directory.empty() ? "." : directory.string()) ||
        !qrvdemo::WriteDemoMotionFiles(directory.empty() ? "." : directory.string()) ||
        !qrvdemo::WriteDemoVideoFiles(directory.empty() ? "." : directory.string()) ||
        !qrvdemo::WriteDemoSoundFiles(directory.empty() ? "." : directory.string()) ||
        !qrvdemo::WriteDemoWebFiles(directory.empty() ? "." : directory.string()) ||
        !qrvdemo::WriteDemoPrintFiles(directory.empty() ? "." : directory.string())) {
        std::fprintf(stderr, "qrvdemo: cannot write the picture, font, video and sound files beside %s\n", argv[1]);
        return 1;
    }
    // The text the Services page's Read me opens, beside the publication.
    const std::string about =
        ((directory.empty() ? std::filesystem::path(".") : directory) / "about.txt").string();
    const std::string text =
        "This demo publication shows what the player does: pages, hot spots, pictures, a cover,\n"
        "bookmarks kept between runs, scores written to score.txt and a kiosk time-out.\n";
    if (!WriteFileBytes(about, std::vector<uint8_t>(text.begin(), text.end()))) {
        std::fprintf(stderr, "qrvdemo: cannot write %s\n", about.c_str());
        return 1;
    }
    return 0;
}
