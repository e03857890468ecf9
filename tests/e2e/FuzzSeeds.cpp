// Writes the seed publications of the view and publication fuzz targets into a directory: chapters in
// windows of their own, passwords, scroll-bar styles, window and page sizes at the limits, timed events.
// Usage: qrv_fuzz_seeds DIRECTORY
#include "e2e/E2EPublication.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/MotionWriters.h"
#include "support/builder/ResourceWriters.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::ColouredPage;
using e2e::Event;
using e2e::Goto;
using e2e::PageCode;

// Colours keep red in the lowest byte, then green, then blue, so 0x00FF0000 is blue.
constexpr uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000;

// Wraps one page in a publication with a single chapter. Style and size go into the properties
// unchecked, which lets the callers below pass values at and beyond the usual ranges.
e2e::Publication OnePage(uint32_t style, int32_t width, int32_t height, e2e::Page page) {
    e2e::Publication publication;
    publication.properties.windowStyle = style;
    publication.properties.width = width;
    publication.properties.height = height;
    publication.chapters = {{1, false, "One", {std::move(page)}}};
    return publication;
}

// Takes edges rather than a width and height, so a caller can choose values whose difference no
// longer fits in an int32_t.
e2e::Page SizedPage(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    e2e::Page page = ColouredPage(1, kRed);
    page.left = left, page.top = top, page.right = right, page.bottom = bottom;
    return page;
}

// A slideshow of three pictures beside the publication, each with its own effect, playing by itself
// without end, and one in folder mode over every picture beside the publication.
void Slideshows(qrvbuild::FolderBuilder& page) {
    qrvbuild::SlideshowFields shown;
    shown.repeat = -1;
    shown.hotSpot.graphical.left = 300;
    shown.hotSpot.graphical.right = 500;
    shown.hotSpot.graphical.top = 100;
    shown.hotSpot.graphical.bottom = 250;
    const char* effects[] = {"Blind", "Slide", "Zoom"};
    // The slides get 150, 300 and 450, and each refers to object 11 + i. The loop below must add
    // its resource objects under the same numbers, or the slides would point at nothing.
    for (int32_t i = 0; i < 3; ++i)
        shown.slides.push_back({150u * uint32_t(i + 1), {4, 0, 11 + i}, {effects[i]}});
    qrvbuild::FolderBuilder& show = qrvbuild::AddSlideshow(page, 20, shown);
    const char* files[] = {"a.bmp", "b.png", "c.pcx"};
    for (int32_t i = 0; i < 3; ++i)
        qrvbuild::AddExternalResourceObject(show, 11 + i, {files[i], 1, 2});

    // The copy keeps the endless repeat and the left and right edges. Only top and bottom change,
    // so this slideshow lies at 300 to 400, below the first one at 100 to 250.
    qrvbuild::SlideshowFields folder = shown;
    folder.flags = 0x7;
    folder.hotSpot.graphical.top = 300;
    folder.hotSpot.graphical.bottom = 400;
    // The slide that is kept still refers to object 11, which is why the wildcard resource is
    // added under that number. It goes into this slideshow's own folder, apart from the first
    // slideshow's object 11.
    folder.slides.resize(1);
    folder.slides[0].effect = {"Fade"};
    qrvbuild::FolderBuilder& fromFolder = qrvbuild::AddSlideshow(page, 21, folder);
    qrvbuild::AddExternalResourceObject(fromFolder, 11, {"*.bmp", 1, 2});
}

// Solid squares moved by one animation controller of each mode, started when they are shown, when they
// show or when they hide; then the slideshows.
void MovingObjects(qrvbuild::FolderBuilder& page) {
    for (uint8_t mode = 0; mode <= 5; ++mode) {
        qrvbuild::BackgroundFields square;
        square.kind = 1;
        square.colour = kBlue;
        // The squares are 40 wide and start 50 apart, so they don't overlap: mode 0 covers 20 to
        // 60, mode 1 covers 70 to 110, and mode 5 covers 270 to 310.
        square.graphical.left = 20 + 50 * mode;
        square.graphical.top = 20;
        square.graphical.right = square.graphical.left + 40;
        square.graphical.bottom = 60;
        // Controllers get the numbers 100 to 105, clear of the squares' 1 to 6 and the slideshows'
        // 20 and 21.
        const int32_t controller = 100 + mode;
        // A reference, so that the assignment below lands in the square itself. It has to be
        // filled in before the square is handed to AddBackground.
        qrvbuild::CodeFields& start = mode == 2   ? square.graphical.showAnimation
                                      : mode == 3 ? square.graphical.hideAnimation
                                                  : square.graphical.shownAnimation;
        start = {0, 9, controller};
        if (mode == 3)
            square.graphical.hideDelay = 300;
        qrvbuild::FolderBuilder& object = qrvbuild::AddBackground(page, 1 + mode, square);
        // The controller goes into the folder of the square it moves, not into the page's folder.
        qrvbuild::AnimationControllerFields motion;
        motion.mode = mode;
        // The speed runs from 0 to 5 along with the mode, so mode 0 is also the case with a speed
        // of zero.
        motion.speed = static_cast<int16_t>(mode);
        motion.bounceCount = mode == 1 ? -1 : 3;
        motion.flyInAngle = 225;
        motion.flyOutAngle = 90;
        motion.flyInTime = 200;
        motion.flyOutTime = 200;
        if (mode == 0)
            motion.path = {{0, 0, 0, 255}, {300, 200, 150, 255}, {-50, 40, 0, 255}, {100, 100, 100, 255}};
        qrvbuild::AddAnimationController(object, controller, motion);
    }
    Slideshows(page);
}

// Each name becomes a file name in main, so names must be unique; a repeated one would make two
// seeds share a path.
std::vector<std::pair<std::string, e2e::Publication>> Seeds() {
    std::vector<std::pair<std::string, e2e::Publication>> seeds;
    // Compared with the 0xCB0000 used further down, 0xDB0000 adds bit 0x100000, the horizontal
    // scroll bar of a window style, and 0xEB0000 in the next seed adds 0x200000, the vertical one.
    seeds.emplace_back("hscroll_style", OnePage(0xDB0000, 640, 480, SizedPage(0, 0, 640, 480)));
    seeds.emplace_back("vscroll_style", OnePage(0xEB0000, 640, 480, SizedPage(0, 0, 640, 480)));
    seeds.emplace_back("page_larger_than_window", OnePage(0xCB0000, 400, 300, SizedPage(0, 0, 1000, 800)));
    // 65536 is the first value that becomes 0 when cut to 16 bits, and 65535 is the last one that
    // survives.
    seeds.emplace_back("window_65536", OnePage(0xCB0000, 65536, 65535, SizedPage(0, 0, 640, 480)));
    seeds.emplace_back("window_two_million", OnePage(0xCB0000, 2000000, 2000000, SizedPage(0, 0, 640, 480)));
    // The lowest int is written as a subtraction because 2147483648 itself doesn't fit in an int.
    // The page's width, right minus left, is 4294967295 and so exceeds int32_t as well.
    seeds.emplace_back("page_at_int_limits",
                       OnePage(0xCB0000, 640, 480, SizedPage(-2147483647 - 1, 0, 2147483647, 2147483647)));
    // 32768 is one more than a signed 16-bit number can hold.
    seeds.emplace_back("page_of_largest_size", OnePage(0xCB0000, 640, 480, SizedPage(0, 0, 32768, 32768)));

    // The only chapter has a window of its own, so the run starts with such a window, and its page
    // change at 100 ms takes place there.
    e2e::Publication own;
    own.chapters = {{2,
                     true,
                     "Own",
                     {ColouredPage(1, kRed, {Event({Goto(PageCode(2), 100)})}), ColouredPage(2, kGreen)}}};
    own.chapters[0].windowWidth = 16000000;
    own.chapters[0].windowHeight = 300;
    own.chapters[0].extraStyle = 0xDB0000;
    seeds.emplace_back("chapter_window_first", own);

    e2e::Publication locked;
    locked.properties.hasPasswords = true;
    // The last numbers of the codes match the chapter numbers below: Silver goes with 1 and 2,
    // Gold with 3.
    locked.properties.passwords = {{"Silver", {{0, 2, 1}, {0, 2, 2}}}, {"Gold", {{0, 2, 3}}}};
    locked.properties.passwordFailurePage = {0, 4, 1};
    // The pages form a chain across the chapters: page 1 goes to page 7 in the chapter with its
    // own window, which goes to page 5 in the Gold chapter and asks for a view to be closed 50 ms
    // later.
    locked.chapters = {
        {1, false, "Main", {ColouredPage(1, kBlue, {Event({Goto(PageCode(7), 0)})})}},
        {2, true, "Own", {ColouredPage(7, kRed, {Event({Goto(PageCode(5), 0), e2e::CloseView(2, 50)})})}},
        {3, false, "Locked", {ColouredPage(5, kGreen)}}};
    seeds.emplace_back("passwords_and_chapter_windows", locked);

    e2e::Publication timed;
    e2e::Page first = ColouredPage(1, kRed, {Event({e2e::Beep(0), Goto(e2e::kNextPage, 50)})});
    // The step back at 50 ms is due before the automatic advance at 100 ms and the exit at 250 ms,
    // so the page is left while later timed actions are still outstanding.
    e2e::Page second = ColouredPage(2, kGreen, {Event({Goto(e2e::kHistoryBack, 50), e2e::Exit(250)})});
    second.autoAdvanceMs = 100;
    second.autoAdvanceTarget = {0, 4, 3};
    timed.chapters = {{1, false, "Timed", {first, second, ColouredPage(3, kBlue)}}};
    seeds.emplace_back("timed_events", timed);

    e2e::Page moving = ColouredPage(1, kGreen);
    // The function is stored here and adds the objects when it is called with the page's folder.
    moving.objects = MovingObjects;
    seeds.emplace_back("motion", OnePage(0xCB0000, 640, 480, moving));
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrv_fuzz_seeds DIRECTORY\n");
        return 2;
    }
    int status = 0;
    for (const auto& [name, publication] : Seeds()) {
        // The directory is used as given and isn't created here.
        const std::string path = std::string(argv[1]) + "/" + name + ".qrv";
        if (!publication.Write(path)) {
            std::fprintf(stderr, "qrv_fuzz_seeds: cannot write %s\n", path.c_str());
            // A failed write doesn't stop the loop: the remaining seeds are still tried, and the
            // exit status is 1 at the end. Wrong usage gives 2 instead.
            status = 1;
        }
    }
    return status;
}
