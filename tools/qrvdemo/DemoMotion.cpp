/*
 * Builds the three pages of the chapter as trees of objects and separately draws the bitmaps those
 * objects show. MotionChapter answers a descriptor whose callback picks the page's function by
 * index; that function adds each object and then puts its resources and controllers into the
 * folder answered for it. WriteDemoMotionFiles paints the pictures pixel by pixel and writes them
 * beside the publication. The two paths share no data but have to agree on file names and, for
 * several pictures, on sizes, so a change on one side needs the same on the other.
 */
#include "qrvdemo/DemoMotion.h"

#include "support/builder/DecorationWriters.h"
#include "support/builder/EffectWriters.h"
#include "support/builder/EventRecords.h"
#include "support/builder/MotionWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/pictures/PictureWriters.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qrvdemo {

namespace {

// The number can repeat from object to object because each picture lies in its own object's
// folder.
constexpr int32_t kResource = 1;
constexpr int32_t kController = 100;
constexpr int16_t kEffectMs = 700;
constexpr uint32_t kSlideMs = 1500;

// 0xRRGGBB from channels kept within a byte.
uint32_t Rgb(double r, double g, double b) {
    // Clamping comes before the shifts so that a channel cannot spill into its neighbour: 300
    // becomes 255 and -4 becomes 0, while 62.8 rounds to 63.
    const auto c = [](double v) { return uint32_t(std::lround(v < 0 ? 0 : v > 255 ? 255 : v)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// A picture object over the rectangle showing the file beside the publication; its children go into the
// answered folder.
qrvbuild::FolderBuilder& AddPicture(qrvbuild::FolderBuilder& page, int32_t number,
                                    qrvbuild::HotSpotFields fields, const char* file) {
    // The key image names its resource by category, kind and number, so the child added below has
    // to carry the same number. The fields are a copy, and the caller's stay unchanged.
    fields.graphical.keyImage = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind,
                                 kResource};
    qrvbuild::FolderBuilder& object = qrvbuild::AddSimpleHotSpot(page, number, fields);
    qrvbuild::AddExternalResourceObject(object, kResource, {file, 1, 2});
    return object;
}

// The arguments are edges, not sizes: At(160, 150, 240, 210) gives 80 x 60, the size of the kite's
// bitmap.
qrvbuild::HotSpotFields At(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    qrvbuild::HotSpotFields fields;
    fields.graphical.left = left;
    fields.graphical.top = top;
    fields.graphical.right = right;
    fields.graphical.bottom = bottom;
    fields.graphical.placement.keepAspect = 0;
    return fields;
}

// Page 40: the ball bounces without end inside a frame over a pale band; the kite flies in from the left,
// rests, and flies out at the top.
void AddFlyingPage(qrvbuild::FolderBuilder& page) {
    qrvbuild::BackgroundFields band;
    band.kind = 1;
    band.colour = 0xF0E0C0;
    band.graphical.left = 20, band.graphical.top = 20, band.graphical.right = 380,
    band.graphical.bottom = 130;
    qrvbuild::AddBackground(page, 3, band);
    // The frame takes the band's rectangle, and the ball goes into the frame's folder instead of
    // the page's, so that it bounces within the band.
    qrvbuild::FolderBuilder& frame = qrvbuild::AddFrame(page, 4, At(20, 20, 380, 130));
    qrvbuild::HotSpotFields ball = At(10, 10, 50, 50);
    ball.graphical.horizontalMode = ball.graphical.verticalMode = 0;
    ball.graphical.shownAnimation = {0, 9, kController};
    qrvbuild::FolderBuilder& bouncing = AddPicture(frame, 2, ball, "motion-ball.bmp");
    qrvbuild::AnimationControllerFields bounce;
    bounce.mode = 1;
    bounce.speed = 3;
    qrvbuild::AddAnimationController(bouncing, kController, bounce);

    qrvbuild::HotSpotFields kite = At(160, 150, 240, 210);
    // Arriving and leaving use two controllers, 100 and 101, both in the kite's own folder. The
    // ball's controller is also 100 without a clash, since it lies in another folder.
    kite.graphical.showAnimation = {0, 9, kController};
    kite.graphical.hideAnimation = {0, 9, kController + 1};
    // Even counted from the end of the fly-in, 1000 + 3000 + 700 = 4700 ms stays within the 6000
    // ms of the page, so the departure can be seen.
    kite.graphical.hideDelay = 3000;
    qrvbuild::FolderBuilder& flying = AddPicture(page, 1, kite, "motion-kite.bmp");
    qrvbuild::AnimationControllerFields in;
    in.mode = 2;
    // Angles run clockwise from the top: 270 is the left side here and 0 the top for the way out.
    in.flyInAngle = 270;
    in.flyInTime = 1000;
    qrvbuild::AddAnimationController(flying, kController, in);
    qrvbuild::AnimationControllerFields out;
    out.mode = 3;
    out.flyOutAngle = 0;
    out.flyOutTime = kEffectMs;
    qrvbuild::AddAnimationController(flying, kController + 1, out);
}

// A button under the slideshow that sends it the action when it is let go inside.
void AddCommandButton(qrvbuild::FolderBuilder& page, int32_t number, int32_t left, uint32_t action,
                      const char* symbol, uint32_t version) {
    qrvbuild::ButtonFields button;
    // Buttons are 60 wide and placed 70 apart, which leaves gaps of 10; their top at 200 clears
    // the slideshow's bottom edge at 170.
    button.hotSpot = At(left, 200, left + 60, 232);
    button.hotSpot.graphical.placement.drawMode = 3;
    button.flags = 0x13;
    button.up = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, kResource};
    qrvbuild::ActionHeader header;
    // The target is found by number, so the slideshow on this page has to stay object 1.
    header.target = {qrvbuild::kGraphicalCategory, qrvbuild::kSlideshowKind, 1};
    header.code = action;
    button.hotSpot.graphical.events = {
        {{{qrvbuild::eventkind::kAction, qrvbuild::ActionBase(header, version), 0}},
         qrvbuild::eventkind::kMouse,
         qrvbuild::MouseTriggerRecord(2)}};
    qrvbuild::FolderBuilder& folder = qrvbuild::AddButton(page, number, button);
    qrvbuild::AddExternalResourceObject(folder, kResource, {symbol, 1, 2});
}

// Page 41: three pictures with Blind, Slide and Zoom, playing without end, and its four buttons.
void AddSlideshowPage(qrvbuild::FolderBuilder& page, uint32_t version) {
    qrvbuild::SlideshowFields show;
    show.repeat = -1;
    // The rectangle measures 200 x 150, the size at which Slide draws the three pictures.
    show.hotSpot = At(100, 20, 300, 170);
    show.hotSpot.graphical.effectOnView = 0;
    // Effects, resource numbers 11 to 13 and file names are paired by index: Blind goes with the
    // stripes, Slide with the checks and Zoom with the rings. Reordering one list alone changes
    // the pairing.
    const qrvbuild::EffectReference effects[] = {{"Blind", qrvbuild::BlindRecord(6, 0, kEffectMs, 0, 0)},
                                                 {"Slide", qrvbuild::SlideRecord(-1, 0, kEffectMs)},
                                                 {"Zoom", qrvbuild::ZoomRecord(kEffectMs, 0)}};
    for (int32_t i = 0; i < 3; ++i)
        show.slides.push_back({kSlideMs,
                               {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 11 + i},
                               effects[i]});
    qrvbuild::FolderBuilder& slideshow = qrvbuild::AddSlideshow(page, 1, show);
    const char* files[] = {"motion-stripes.bmp", "motion-checks.bmp", "motion-rings.bmp"};
    for (int32_t i = 0; i < 3; ++i)
        qrvbuild::AddExternalResourceObject(slideshow, 11 + i, {files[i], 1, 2});
    AddCommandButton(page, 2, 60, 206, "motion-previous.bmp", version);
    AddCommandButton(page, 3, 130, 205, "motion-next.bmp", version);
    AddCommandButton(page, 4, 200, 201, "motion-stop.bmp", version);
    AddCommandButton(page, 5, 270, 200, "motion-play.bmp", version);
}

// Page 42: every picture in slides/ beside the publication, each with entry 0's Fade and time.
void AddFolderPage(qrvbuild::FolderBuilder& page) {
    qrvbuild::SlideshowFields show;
    show.flags = 0x5;
    show.repeat = -1;
    show.hotSpot = At(80, 40, 320, 220);
    show.hotSpot.graphical.effectOnView = 0;
    // A single entry is enough, because its resource is a pattern and not one file.
    show.slides = {{kSlideMs,
                    {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 11},
                    {"Fade", qrvbuild::FadeRecord(kEffectMs, 20)}}};
    qrvbuild::FolderBuilder& slideshow = qrvbuild::AddSlideshow(page, 1, show);
    // The pattern matches slide1.bmp to slide3.bmp from WriteDemoMotionFiles. That function does
    // not empty the folder, so other bitmaps lying there match as well.
    qrvbuild::AddExternalResourceObject(slideshow, 11, {"slides\\*.bmp", 1, 2});
}

// ---- Pictures ----

std::vector<uint8_t> Kite() {
    return WriteBmp(Bmp24(80, 60, [](int x, int y) {
        // A diamond with half axes 40 and 30, tested in whole numbers: on the middle row y = 30
        // the sum is below 2400 for x from 1 to 79, and x = 0 gives exactly 2400 and stays
        // background.
        const bool inside = std::abs(x - 40) * 60 + std::abs(y - 30) * 80 < 2400;
        return inside ? Rgb(255, 120 + 2 * y, 40 + 2 * x) : 0x2040A0u;
    }));
}

std::vector<uint8_t> Ball() {
    return WriteBmp(Bmp24(40, 40, [](int x, int y) {
        // Pixels run from 0 to 39, so the centre lies between two of them at 19.5 and the ball
        // comes out symmetrical.
        const double d = std::hypot(x - 19.5, y - 19.5);
        return d < 19 ? Rgb(255 - 6 * d, 60 + 4 * d, 60) : 0xF0F0F0u;
    }));
}

// The kinds follow the order of the file names in WriteDemoMotionFiles: stripes, checks, rings.
std::vector<uint8_t> Slide(int kind) {
    return WriteBmp(Bmp24(200, 150, [kind](int x, int y) {
        switch (kind) {
        case 0:
            return (x / 20) % 2 ? Rgb(230, 90, 40) : Rgb(250, 220, 80);
        case 1:
            return (x / 25 + y / 25) % 2 ? Rgb(40, 60, 160) : Rgb(220, 230, 250);
        default:
            // The cast covers the distance alone, so the division by 12 is a whole-number one:
            // distance 5 gives ring 0 and the light colour, distance 13 gives ring 1 and the dark
            // one.
            return int(std::hypot(x - 100, y - 75)) / 12 % 2 ? Rgb(30, 140, 70) : Rgb(200, 250, 210);
        }
    }));
}

// A black symbol on the button face's grey: 0 previous, 1 next, 2 stop, 3 play.
std::vector<uint8_t> Symbol(int kind) {
    return WriteBmp(Bmp24(24, 16, [kind](int x, int y) {
        const int dy = std::abs(y - 8);
        bool ink = false;
        switch (kind) {
        case 0:
            // A bar and a triangle pointing left: on the middle row the triangle covers x from 8
            // to 19, and five rows away just 18 and 19. The next symbol is its mirror image.
            ink = (x >= 4 && x < 7 && dy < 6) || (x >= 8 && x - 8 >= dy * 2 && x < 20 && dy < 6);
            break;
        case 1:
            ink = (x >= 17 && x < 20 && dy < 6) || (x >= 4 && 16 - x >= dy * 2 && x < 16 && dy < 6);
            break;
        case 2:
            ink = x >= 7 && x < 17 && y >= 3 && y < 13;
            break;
        default:
            ink = x >= 7 && x - 7 <= 12 - 2 * dy && dy < 6;
            break;
        }
        return ink ? 0x000000u : 0xC0C0C0u;
    }));
}

std::vector<uint8_t> FolderSlide(int index) {
    return WriteBmp(Bmp24(160, 120, [index](int x, int y) {
        // Dividing by 3.0 keeps the fraction: the indices 0, 1 and 2 give 0, 1/3 and 2/3, fading
        // the red ramp across while the blue ramp from the top grows.
        const double t = index / 3.0;
        return Rgb(255 * (1 - t) * x / 160, 120 + 100 * t, 255 * t * (120 - y) / 120 + 40);
    }));
}

} // namespace

DemoChapter MotionChapter() {
    DemoChapter motion{10, {40, 41, 42}, false, "Motion", kMotionPageMs};
    motion.pageColours = {0x00C0E0F0, 0x00505050, 0x00204060};
    // The callback captures nothing, so it can be called after this function has returned. The
    // index is the place in the page list above, 0 for page 40.
    motion.addPageObjects = [](qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page,
                               size_t i) {
        if (i == 0)
            AddFlyingPage(page);
        else if (i == 1)
            AddSlideshowPage(page, builder.Version());
        else
            AddFolderPage(page);
    };
    return motion;
}

bool WriteDemoMotionFiles(const std::string& directory) {
    const std::filesystem::path beside(directory);
    std::error_code error;
    // This form reports a failure in the error code instead of throwing a filesystem error, and an
    // existing folder is no failure. The code is not looked at: a folder that could not be made
    // shows up when its first slide cannot be written.
    std::filesystem::create_directories(beside / "slides", error);
    bool written = WriteFileBytes((beside / "motion-kite.bmp").string(), Kite()) &&
                   WriteFileBytes((beside / "motion-ball.bmp").string(), Ball());
    const char* slides[] = {"motion-stripes.bmp", "motion-checks.bmp", "motion-rings.bmp"};
    // Once a write has failed, the && skips drawing and writing the rest, but files already
    // written stay.
    for (int i = 0; i < 3; ++i)
        written = written && WriteFileBytes((beside / slides[i]).string(), Slide(i));
    const char* symbols[] = {"motion-previous.bmp", "motion-next.bmp", "motion-stop.bmp", "motion-play.bmp"};
    for (int i = 0; i < 4; ++i)
        written = written && WriteFileBytes((beside / symbols[i]).string(), Symbol(i));
    for (int i = 0; i < 3; ++i)
        written = written &&
                  WriteFileBytes((beside / "slides" / ("slide" + std::to_string(i + 1) + ".bmp")).string(),
                                 FolderSlide(i));
    return written;
}

} // namespace qrvdemo
