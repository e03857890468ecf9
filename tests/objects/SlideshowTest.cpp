// Slideshows on the virtual clock: the slide shown as plays, passes and the slideshow actions move it, the
// notices 700 and 701 that synchronization triggers of another object see, transitions between the two
// surface sets and on the view, folder mode, and records cut short.
#include "ObjectTestSupport.h"

#include "events/QRVActionContext.h"
#include "objects/QRVSlideshow.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/EffectWriters.h"
#include "support/builder/EventRecords.h"
#include "support/builder/MotionWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/pictures/PictureWriters.h"

#include <algorithm>
#include <fstream>

namespace objecttest {
namespace {

constexpr int32_t kShow = 1;
constexpr int32_t kWatcher = 9;
// Codes of the actions that the watcher's own triggers send to it: 50 for a heard 700 and 51 for a
// heard 701. HandleAction turns them back into those texts.
constexpr uint32_t kHeardStart = 50, kHeardEnd = 51;
// 0xRRGGBB as the slide files hold them; pixels answer 0x00BBGGRR.
constexpr uint32_t kSlideColours[] = {0xFF0000, 0x00FF00, 0x0000FF};

// Notes, in order, the starts and ends of plays that its synchronization triggers hear.
class NoticeWatcher : public QRVGraphicalObject {
public:
    static constexpr int16_t kKind = 90;
    using QRVGraphicalObject::QRVGraphicalObject;
    // Takes an action only if it is aimed at this object and carries one of the two codes; the
    // rest goes to the base class. Entries land in the shared log in the order heard, and
    // Notices() joins them.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override {
        const uint32_t code = action.GetActionCode();
        if (action.GetTarget() == GetCode() && (code == kHeardStart || code == kHeardEnd)) {
            Log().push_back(code == kHeardStart ? "700" : "701");
            return true;
        }
        return QRVGraphicalObject::HandleAction(action, context);
    }
};
using PlayerNoticeWatcher = QRVPlayerObject<NoticeWatcher, QRVGraphicalObject::QRVGraphicalObjectProperties>;
// Registered during static initialization, so the class is known before a test loads a
// publication. The pair 1 and kKind must agree with the target in ToWatcher and with the kind
// AddShow gives to AddGraphical.
const QRVClassRegistration watcherRegistration(1, NoticeWatcher::kKind, QRVCreateObject<PlayerNoticeWatcher>);

// Builds an event with a single action, fired when the object with the code source gives the
// notice. The trigger names its source, so notices of other objects do not reach the log.
qrvbuild::ObjectEvent OnNotice(uint32_t notice, const qrvbuild::CodeValue& source,
                               qrvbuild::PageAction action) {
    return {{std::move(action)},
            qrvbuild::eventkind::kSynchronization,
            qrvbuild::SynchronizationTriggerRecord(notice, source)};
}

// The action record depends on the format version, so the caller passes the version of the builder
// that will hold it. The target is the watcher itself: its events send actions back to their own
// object.
qrvbuild::PageAction ToWatcher(uint32_t code, uint32_t version) {
    qrvbuild::ActionHeader header;
    header.target = {1, NoticeWatcher::kKind, kWatcher};
    header.code = code;
    return {qrvbuild::eventkind::kAction, qrvbuild::ActionBase(header, version), 0};
}

class SlideshowTest : public ObjectTest {
protected:
    // Writes the slide files before a test builds its publication. Each bitmap has one solid
    // colour, so a single pixel tells which slide is shown, however the picture is scaled.
    SlideshowTest() {
        for (size_t i = 0; i < 3; ++i)
            WriteFileBytes((m_directory / SlideFile(i)).string(),
                           WriteBmp(Bmp24(10, 10, [i](int, int) { return kSlideColours[i]; })));
    }
    static std::string SlideFile(size_t i) { return "slide" + std::to_string(i) + ".bmp"; }

    // Three slides beside the publication, each shown for the delay; a watcher of the notices beside it.
    qrvbuild::SlideshowFields Slides(uint16_t flags, int16_t repeat, uint32_t delay = 1000) {
        qrvbuild::SlideshowFields fields;
        fields.flags = flags;
        fields.repeat = repeat;
        // The area is 100 by 50, which puts the point (50, 25) of SlidePixel in its middle, and
        // the watcher, starting at x = 150, outside it.
        fields.hotSpot.graphical.right = 100;
        fields.hotSpot.graphical.bottom = 50;
        // With 0 a transition runs between the surface sets while the clock goes on; tests of
        // effects on the view set it to 1.
        fields.hotSpot.graphical.effectOnView = 0;
        // The numbers 11, 12 and 13 tie each slide to its file: AddShow attaches an external
        // resource under the same number.
        for (int32_t i = 0; i < 3; ++i)
            fields.slides.push_back({delay, {4, 0, 11 + i}, {}});
        return fields;
    }
    // Puts the slideshow and the watcher on page 1 and returns the slideshow's folder. The caller
    // still has to call Show(). Changes to the fields, such as effects or delays, must be made
    // before this call, because the record is written here.
    qrvbuild::FolderBuilder& AddShow(const qrvbuild::SlideshowFields& fields) {
        qrvbuild::FolderBuilder& page = AddPage(1);
        qrvbuild::FolderBuilder& show = qrvbuild::AddSlideshow(page, kShow, fields);
        // One resource per slide entry, with file names repeating after the third. An empty slide
        // list attaches nothing.
        for (size_t i = 0; i < fields.slides.size(); ++i)
            qrvbuild::AddExternalResourceObject(show, fields.slides[i].resource.number,
                                                {SlideFile(i % 3), 1, 2});
        qrvbuild::GraphicalObjectFields watcher;
        watcher.left = 150;
        watcher.right = 160;
        const qrvbuild::CodeValue source{1, QRVSlideshow::kKind, kShow};
        const uint32_t version = m_builder.Version();
        watcher.events = {OnNotice(700, source, ToWatcher(kHeardStart, version)),
                          OnNotice(701, source, ToWatcher(kHeardEnd, version))};
        AddGraphical(page, NoticeWatcher::kKind, kWatcher, watcher);
        return show;
    }
    QRVSlideshow& Slideshow() { return Object<QRVSlideshow>(kShow); }
    // Joins the log with single blanks, so a play that was stopped and started again reads "700
    // 701 700" and silence reads as an empty string.
    std::string Notices() {
        std::string heard;
        for (const std::string& line : Log())
            heard += (heard.empty() ? "" : " ") + line;
        return heard;
    }
    // 209 and 210 need a slide number, which the plain SendCode has no place for, so the number
    // travels in the frame field of a frame stream action.
    bool SendNumbered(uint32_t code, uint32_t n) {
        QRVFrameStreamObjectAction action;
        action.SetTarget(Slideshow().GetCode());
        action.SetActionCode(code);
        action.m_frameNumber = n;
        return Send(action);
    }
    // The colour the page shows inside the slideshow.
    COLORREF SlidePixel() { return PagePixel(50, 25); }
};

// Swaps the byte order: 0xFF0000, red in the slide table, becomes RGB(255, 0, 0), which as a
// COLORREF is 0x000000FF.
COLORREF Pixel(uint32_t rgb) {
    return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Times are chosen away from the changes, which fall up to a tick of the 55 ms grid early.
TEST_F(SlideshowTest, ActionSequencesOnTheClock) {
    // Times count from the moment the row's page is shown, not from the step before. The action is
    // sent when that time is reached, and the slide is checked right after it, with no further run
    // of the clock.
    struct Step {
        DWORD at;
        uint32_t action; // 0: none
        int32_t n;       // the slide of 209 and 210
        int32_t slide;   // the slide expected after the step; -1: not checked
    };
    struct Row {
        const char* what;
        uint16_t flags;
        int16_t repeat;
        std::vector<Step> steps;
        const char* notices;
    };
    // Slides change every 1000 ms, so at 5300 five changes have passed and 5 mod 3 gives slide 2;
    // at 9400 nine have passed and slide 0 is back. Even if each change came a full 55 ms early,
    // the tenth would fall at 10 x 945 = 9450, still after the check. A jump or a resume starts a
    // new delay: 205 at 2500 puts the next change near 3500, so 3300 still sees slide 0, and 203
    // at 700 puts it near 1700 and not near 1200. With flags 0 no play starts on showing, and 210
    // then advances slides without a 700.
    const Row rows[] = {
        {"repeat 0 plays each slide once",
         1,
         0,
         {{500, 0, 0, 0}, {1500, 0, 0, 1}, {2500, 0, 0, 2}, {4500, 0, 0, 2}},
         "700 701"},
        {"repeat 1 plays them twice",
         1,
         1,
         {{2500, 0, 0, 2}, {3500, 0, 0, 0}, {5300, 0, 0, 2}, {7500, 0, 0, 2}},
         "700 701"},
        {"repeat -1 never stops", 1, -1, {{5300, 0, 0, 2}, {9400, 0, 0, 0}}, "700"},
        {"205 on the last slide wraps without end",
         1,
         -1,
         {{2500, 205, 0, 0}, {3300, 0, 0, 0}, {3700, 0, 0, 1}},
         "700"},
        {"205 on the last slide is refused in the only pass",
         1,
         0,
         {{100, 207, 0, 2}, {200, 205, 0, 2}, {1500, 0, 0, 2}},
         "700 701"},
        {"209 and 210 outside the slides",
         0,
         -1,
         {{100, 209, 7, 0}, {200, 209, 2, 2}, {300, 210, 9, 0}, {1500, 0, 0, 1}},
         ""},
        {"203 after 202 waits the full delay",
         1,
         -1,
         {{500, 202, 0, 0}, {700, 203, 0, 0}, {1500, 0, 0, 0}, {1900, 0, 0, 1}},
         "700"},
        {"201 stops with a notice and 200 plays from the start",
         1,
         -1,
         {{1500, 201, 0, 1}, {2500, 0, 0, 1}, {2600, 200, 0, 0}, {3700, 0, 0, 1}},
         "700 701 700"},
    };
    // Each row gets a fresh publication, so neither the slide position nor a running timer carries
    // over from the row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewPublication();
        AddShow(Slides(row.flags, row.repeat));
        // Cleared before Show(), not after it, because flag 1 starts the play on showing and its
        // 700 belongs to the row.
        Log().clear();
        Show();
        DWORD now = 0;
        for (const Step& step : row.steps) {
            // Turns the absolute time into a difference. The type is unsigned, so the steps of a
            // row must be in ascending order, or the difference would wrap to a huge run.
            Run(step.at - now);
            now = step.at;
            if (step.action == 209 || step.action == 210)
                SendNumbered(step.action, static_cast<uint32_t>(step.n));
            else if (step.action != 0)
                SendCode(kShow, step.action);
            if (step.slide >= 0) {
                EXPECT_EQ(Slideshow().GetCurrentSlide(), step.slide) << "at " << step.at << " ms";
            }
        }
        EXPECT_EQ(Notices(), row.notices);
    }
}

TEST_F(SlideshowTest, TheShownSlideIsTheCurrentOne) {
    AddShow(Slides(1, -1));
    Show();
    EXPECT_EQ(SlidePixel(), Pixel(kSlideColours[0]));
    Run(1500);
    EXPECT_EQ(SlidePixel(), Pixel(kSlideColours[1]));
    // 206 steps back from slide 1 to slide 0. No run of the clock follows, so the page is
    // repainted before the pixel is read.
    SendCode(kShow, 206);
    Repaint();
    EXPECT_EQ(SlidePixel(), Pixel(kSlideColours[0]));
}

// Flag 2 beside flag 1 shuffles the play. The order is not predictable, so the slides seen are
// sorted and compared with the full set; a repeat or an omission in the pass would show up there.
TEST_F(SlideshowTest, AShuffledPlayShowsEverySlideOncePerPass) {
    AddShow(Slides(3, 0));
    Show();
    std::vector<int32_t> seen;
    // These are stretches, not absolute times: the samples fall at 500, 1500 and 2500 ms, in the
    // middle of each slide's second.
    for (DWORD at : {500u, 1000u, 1000u}) {
        Run(at);
        seen.push_back(Slideshow().GetCurrentSlide());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
    // Reaches 4500 ms, well past the end of the single pass near 3000.
    Run(2000);
    EXPECT_FALSE(Slideshow().IsPlaying());
    EXPECT_EQ(Notices(), "700 701");
}

// The end of the passes leaves the last slide as it is: it is not changed into itself.
TEST_F(SlideshowTest, TheEndOfThePassesStopsWithoutShowingTheSlideAgain) {
    AddShow(Slides(1, 0));
    Show();
    Run(2500);
    ASSERT_EQ(Slideshow().GetCurrentSlide(), 2);
    // Taken while the last slide is on show. A change of slide would move to the other surface
    // set, so an equal index at 4000 ms, after the pass has ended near 3000, shows that slide 2
    // was not drawn anew.
    const int32_t set = Slideshow().GetSurfaceIndex();
    Run(1500);
    EXPECT_FALSE(Slideshow().IsPlaying());
    EXPECT_EQ(Slideshow().GetSurfaceIndex(), set);
}

// The change into slide 1 begins near 500 ms and its fade lasts until about 2000. The slide's own
// 500 ms run out near 1000, in the middle of the fade, so at 1400 slide 1 must still be current,
// and at 2600 slide 2 has followed.
TEST_F(SlideshowTest, ASlideTimerWaitsForTheTransitionInTenMillisecondSteps) {
    qrvbuild::SlideshowFields fields = Slides(1, -1, 500);
    fields.slides[1].effect = {"Fade", qrvbuild::FadeRecord(1500, 10)};
    // Keeps slide 2 on show for the last check: with the common 500 ms it would be gone near 2510,
    // before the clock reaches 2600.
    fields.slides[2].delay = 5000;
    AddShow(fields);
    Show();
    Run(800);
    ASSERT_EQ(Slideshow().GetCurrentSlide(), 1) << "the fade into slide 1 began near 500 ms";
    Run(600);
    EXPECT_EQ(Slideshow().GetCurrentSlide(), 1) << "its timer fell due near 1000 ms, during the fade";
    Run(1200);
    EXPECT_EQ(Slideshow().GetCurrentSlide(), 2) << "taken within a few retries of the fade's end";
}

// Flags 0 keep the timer out of it: the one change is the jump by 207 from red slide 0 to blue
// slide 2. Neither has any green, so green at the halfway point would mean that slide 1 took part
// in the blend.
TEST_F(SlideshowTest, AFadeHalfwayBlendsTheOldSlideWithTheNew) {
    qrvbuild::SlideshowFields fields = Slides(0, 0);
    fields.slides[2].effect = {"Fade", qrvbuild::FadeRecord(1000, 100)};
    AddShow(fields);
    Show();
    EXPECT_EQ(SlidePixel(), Pixel(kSlideColours[0]));
    SendCode(kShow, 207);
    Run(500);
    const COLORREF halfway = SlidePixel();
    EXPECT_NEAR(GetRValue(halfway), 128, 40) << "red of the old slide";
    EXPECT_NEAR(GetBValue(halfway), 128, 40) << "blue of the new one";
    EXPECT_EQ(GetGValue(halfway), 0);
    Run(700);
    EXPECT_EQ(SlidePixel(), Pixel(kSlideColours[2]));
}

TEST_F(SlideshowTest, AnEffectOnTheViewRunsToItsEndInsideTheChange) {
    qrvbuild::SlideshowFields fields = Slides(0, 0);
    fields.hotSpot.graphical.effectOnView = 1;
    fields.slides[1].effect = {"Blind", qrvbuild::BlindRecord(4, 0, 400, 0, 0)};
    AddShow(fields);
    Show();
    // No Run() stands between the two readings of the clock, so the 400 ms can only have passed
    // inside SendCode: the call returns after the effect has finished.
    const DWORD before = m_harness.Now();
    SendCode(kShow, 205);
    EXPECT_GE(m_harness.Now() - before, 400u) << "the blind ran modally on the view";
    Repaint();
    EXPECT_EQ(SlidePixel(), Pixel(kSlideColours[1]));
}

// The actions still count as handled, so sending returns true, but nothing comes of them. Flag 1
// asks for a play on showing, and even that gives neither a play nor a notice when there is no
// slide.
TEST_F(SlideshowTest, WithoutSlidesEveryActionIsIgnored) {
    qrvbuild::SlideshowFields fields = Slides(1, -1);
    fields.slides.clear();
    AddShow(fields);
    Show();
    for (uint32_t code : {200u, 201u, 202u, 203u, 205u, 206u, 207u, 208u, 400u})
        EXPECT_TRUE(SendCode(kShow, code)) << code;
    EXPECT_TRUE(SendNumbered(209, 0));
    EXPECT_TRUE(SendNumbered(210, 0));
    Run(1500);
    EXPECT_FALSE(Slideshow().IsPlaying());
    EXPECT_EQ(Notices(), "");
}

TEST_F(SlideshowTest, ARecordCutInsideItsEffectsIsDropped) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    // The extra last argument cuts the record short. The fill is added after it to check that
    // dropping one object does not cost the page those that follow.
    qrvbuild::AddSlideshow(page, kShow, Slides(1, 0), 1);
    qrvbuild::GraphicalObjectFields plain;
    AddFill(page, 2, plain);
    Show();
    EXPECT_FALSE(HasObject(kShow));
    EXPECT_TRUE(HasObject(2));
}

// Adds a folder of files whose contents are just their own names. None holds picture data, so the
// tests cover listing, counting and timing, not the drawing of slides.
class FolderSlideshowTest : public SlideshowTest {
protected:
    FolderSlideshowTest() {
        m_folder = m_directory / "folder";
        // Clears what an interrupted earlier run may have left, since an extra file would change
        // the lists the tests expect.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        for (const char* name : {"B.bmp", "a.PNG", "c.txt", "d.wmf"})
            std::ofstream(m_folder / name) << name;
    }
    ~FolderSlideshowTest() override { std::filesystem::remove_all(m_folder); }

    // Folder mode over the path of the first slide, written as it stands.
    void AddFolderShow(const std::string& pattern, const qrvbuild::EffectReference& effect) {
        // Bit 4 beside bit 1 selects folder mode with a play on showing. The list is cut to one
        // entry, whose path, delay and effect serve for every file found; number 11 ties it to the
        // resource below.
        qrvbuild::SlideshowFields fields = Slides(0x5, -1, 300);
        fields.slides.resize(1);
        fields.slides[0].effect = effect;
        fields.hotSpot.graphical.effectOnView = 1;
        qrvbuild::FolderBuilder& page = AddPage(1);
        qrvbuild::FolderBuilder& show = qrvbuild::AddSlideshow(page, kShow, fields);
        qrvbuild::AddExternalResourceObject(show, 11, {(m_folder / pattern).string(), -1, 2});
    }
    // Strips the directory, which differs from machine to machine, so that the tests can compare
    // plain file names.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const KXString& path : Slideshow().GetFolderSlides())
            names.push_back(std::filesystem::path(path.GetBuffer()).filename().string());
        return names;
    }

    std::filesystem::path m_folder;
};

TEST_F(FolderSlideshowTest, PicturesAndMetafilesTheFolderListsInNameOrder) {
    // The mask "?.?m?" wants a name of one character and an extension with m in the middle, which
    // fits bmp and wmf but not PNG. c.txt matches "*.*" yet is left out as no picture. a.PNG comes
    // before B.bmp because case is ignored; by byte value B would come first. A mask without
    // matches gives an empty list and a count of 0.
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } rows[] = {
        {"*.*", {"a.PNG", "B.bmp", "d.wmf"}},
        {"?.?m?", {"B.bmp", "d.wmf"}},
        {"a.PNG", {"a.PNG"}},
        {"none.*", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        NewPublication();
        AddFolderShow(row.pattern, {});
        Show();
        EXPECT_EQ(Names(), row.names);
        EXPECT_EQ(Slideshow().GetSlideCount(), static_cast<int32_t>(row.names.size()));
    }
}

TEST_F(FolderSlideshowTest, EverySlideTakesTheFirstEntrysDelayAndEffect) {
    AddFolderShow("*.*", {"Blind", qrvbuild::BlindRecord(4, 0, 200, 0, 0)});
    Show();
    EXPECT_EQ(Slideshow().GetCurrentSlide(), 0);
    const DWORD before = m_harness.Now();
    Run(450);
    EXPECT_EQ(Slideshow().GetCurrentSlide(), 1);
    Run(300);
    EXPECT_EQ(Slideshow().GetCurrentSlide(), 2);
    // The runs add up to 750 ms, and each of the two changes moves the clock a further 200 ms
    // while its blind is drawn, so at least 1150 ms must have passed. The effect belongs to the
    // first entry, yet it ran for slides 1 and 2.
    EXPECT_GE(m_harness.Now() - before, 750u + 2 * 200u) << "each change ran the blind on the view";
}

} // namespace
} // namespace objecttest
