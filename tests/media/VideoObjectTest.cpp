// The video object in decoded playback over a frame source whose frames show their index as their colour:
// the play, stop and seek actions, repeats, the two clocks, the open-while-playing flag, the four fits with
// the aspect and the colour key, and the properties record.
#include "VideoTestSupport.h"

#include "events/QRVActionKinds.h"
#include "media/KXVideoStream.h"
#include "media/QRVSoundManager.h"
#include "media/QRVVideo.h"
#include "media/QRVWaveSource.h"
#include "render/QRVDIB.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/SoundWriters.h"
#include "support/builder/VideoWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace objecttest {
namespace {

// Plays a video object against a stream that paints solid frames and records the indices it
// decodes, so a test can tell from one page pixel, or from that list, which frame was shown. A
// registered test class hands this stream, and a silent sound track when asked, to the player
// code. The player builds the stream itself, so tests pass settings through shared static state,
// which the fixture resets and which must be changed before the video opens. A test then shows the
// page, sends actions, moves the test clock and checks the object, the pixels and the beeps of its
// end notice.
constexpr int16_t kTestVideoKind = 98;
// Its green of 0 can't match the 0x40 in FrameColour, so keying this colour out leaves ordinary
// frame pixels alone.
constexpr COLORREF kKey = RGB(255, 0, 255);

// Frame n is filled with FrameColour(n), except its left quarter, which holds the key colour when asked.
COLORREF FrameColour(uint32_t index) {
    // Red carries the low eight bits of the index, so colours are distinct for indices below 256.
    return RGB(index & 0xFF, 0x40, 0x80);
}

struct SourceSetup {
    uint32_t frameCount = 100;
    // Frames a source that does not know its count can give.
    uint32_t framesThere = 100;
    // In microseconds, about 15 frames a second. A time in ms maps to a frame by cutting the
    // quotient: 2000 / 66.666 is 30.0003, so frame 30, and 666 / 66.666 is 9.99, so frame 9.
    uint32_t frameTime = 66666;
    int32_t width = 40;
    int32_t height = 20;
    bool keyedQuarter = false;
    // Successful decodes in order, including the frame 0 that the stream's constructor decodes, so
    // tests clear the list before they compare it.
    std::vector<uint32_t> decoded;
};

SourceSetup& Source() {
    static SourceSetup setup;
    return setup;
}

class FrameStream : public KXVideoStream {
public:
    FrameStream() {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = Source().width;
        header.biHeight = Source().height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        m_image = std::make_unique<QRVDIB>(&header);
        m_format = header;
        int32_t unused = -1;
        // Paints frame 0 so that the image has content before any request. m_image must exist by
        // now because DecodeFrame writes through it.
        DecodeFrame(0, unused);
    }
    void Close() override {}
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    void GetTiming(uint32_t& count, uint32_t& time) override {
        count = Source().frameCount;
        time = Source().frameTime;
    }
    const BITMAPINFOHEADER* GetFormat() override { return &m_format; }
    // An index at or past framesThere fails before anything is recorded or painted, which leaves
    // the previous frame in the image.
    bool DecodeFrame(uint32_t index, int32_t&) override {
        if (index >= Source().framesThere)
            return false;
        Source().decoded.push_back(index);
        const COLORREF colour = FrameColour(index);
        for (int32_t y = 0; y < m_image->GetHeight(); ++y)
            for (int32_t x = 0; x < m_image->GetWidth(); ++x) {
                // At the default width of 40 the key colour fills columns 0 to 9.
                const COLORREF c = Source().keyedQuarter && x < m_image->GetWidth() / 4 ? kKey : colour;
                uint8_t* pixel = m_image->GetPixelAddress(x, y);
                // A 24-bit DIB stores each pixel as blue, green, red.
                pixel[0] = GetBValue(c);
                pixel[1] = GetGValue(c);
                pixel[2] = GetRValue(c);
            }
        return true;
    }
    // The stream keeps ownership, and the next decode overwrites this same image.
    QRVDIB* GetFrameImage() override { return m_image.get(); }
    QRVDIB* GetFrameMask() override { return nullptr; }

private:
    BITMAPINFOHEADER m_format{};
    std::unique_ptr<QRVDIB> m_image;
};

// A sound track of silence that lasts soundMs.
class SilentTrack : public QRVWaveSource {
public:
    // The doubling comes after the division so that the length is always a whole number of 16-bit
    // samples: 1000 ms gives 22050 samples, 44100 bytes.
    explicit SilentTrack(uint32_t ms) : m_bytes(ms * 22050 / 1000 * 2) {
        m_format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        // 4410 bytes are 100 ms at 44100 bytes a second, so the four buffers asked for in
        // GetBufferLayout hold 400 ms.
        m_block.assign(4410, 0);
    }
    bool Open() override { return true; }
    void Close() override {}
    void GetBufferLayout(uint32_t& count, uint32_t& bytes) override {
        count = 4;
        bytes = static_cast<uint32_t>(m_block.size());
    }
    const WAVEFORMATEX* GetFormat() override { return &m_format; }
    uint32_t GetDataLength() override { return m_bytes; }
    int32_t GetBlock(uint32_t position, const uint8_t*& pointer, uint32_t& size) override {
        if (position >= m_bytes)
            return kNoBlock;
        // The request is cut to what remains and to one block: at position 44000 of 44100 a
        // request for 4410 bytes gets 100. At the end of the track kNoBlock is returned and the
        // outputs are left untouched.
        size = std::min<uint32_t>({size, m_bytes - position, static_cast<uint32_t>(m_block.size())});
        // Silence is the same at any position, so one block serves them all. The track owns it,
        // which is why ReleaseBlock has nothing to free.
        pointer = m_block.data();
        return 0;
    }
    void ReleaseBlock(int32_t) override {}
    // Converts the bytes back to a duration, 44100 * 1000 / 44100 = 1000 ms. The caller owns the
    // new track.
    QRVWaveSource* Clone() const override { return new SilentTrack(m_bytes * 1000 / 44100); }

private:
    WAVEFORMATEX m_format;
    uint32_t m_bytes;
    std::vector<uint8_t> m_block;
};

// Zero means the video gets no sound track.
uint32_t& SoundMs() {
    static uint32_t ms = 0;
    return ms;
}

class TestVideo : public QRVVideo {
public:
    using QRVVideo::QRVVideo;

protected:
    // Neither argument is read, so the path a test writes into the record does not choose what is
    // played.
    bool CreateStream(int32_t, QRVResourceObject&) override {
        if (!TakeStream(std::make_unique<FrameStream>(), true))
            return false;
        // The track is left out when the record says no sound, even if a test asked for one; the
        // stream is still accepted and the open succeeds.
        if (SoundMs() && !GetVideoProperties().m_NoSound)
            TakeWaveSource(std::make_unique<SilentTrack>(SoundMs()));
        return true;
    }
};
using PlayerTestVideo = QRVPlayerObject<TestVideo, QRVVideo::QRVVideoProperties>;
// Runs during static initialisation, before any test, so that an object written with class 1 and
// kind 98 is created as a PlayerTestVideo when its page loads.
const QRVClassRegistration testVideoRegistration(1, kTestVideoKind, QRVCreateObject<PlayerTestVideo>);

class VideoObjectTest : public VideoTest {
protected:
    // GoogleTest builds a new fixture for each test, so settings and decoded indices do not leak
    // from one test into the next.
    VideoObjectTest() {
        Source() = SourceSetup();
        SoundMs() = 0;
    }
    // The test video over the frame source, with a resource child.
    void AddTestVideo(uint16_t flags, int16_t repeats = 0, uint32_t key = 0xFFFFFFFF) {
        qrvbuild::VideoObjectFields fields;
        fields.flags = flags;
        fields.repeats = repeats;
        fields.colourKey = key;
        fields.resource.path = "clip.avi";
        AddVideoObject(fields, kTestVideoKind);
    }
    // Near the bottom right corner of the object at (10, 10)-(90, 60). A stretched frame covers
    // this point and it lies right of the keyed quarter, but a frame at native size ends at (50,
    // 30) and would leave it showing the page.
    COLORREF ShownColour() { return PagePixel(85, 55); }
};

TEST_F(VideoObjectTest, APlayFrom2000To4000At15FramesASecondShowsFrames30To60AndStops) {
    AddTestVideo(QRVVideo::kFitStretched);
    Show();
    Action(QRVVideo::kPlayAction, 2000, 4000);
    Repaint();
    EXPECT_EQ(Video().GetCurrentFrame(), 30);
    EXPECT_EQ(ShownColour(), FrameColour(30));
    // Frame 30 is already on the page, so the list from here on should start at 31.
    Source().decoded.clear();
    // Thirty more frames at 70 ms each on the 5 ms clock take 2100 ms, so 3000 ms leaves room for
    // the play to end by itself.
    Run(3000);
    EXPECT_FALSE(Video().IsPlaying());
    EXPECT_TRUE(Video().IsOpen());
    EXPECT_EQ(Video().GetCurrentFrame(), 60);
    EXPECT_EQ(ShownColour(), FrameColour(60));
    // Every frame of the range is shown once, in order.
    std::vector<uint32_t> expected;
    for (uint32_t frame = 31; frame <= 60; ++frame)
        expected.push_back(frame);
    EXPECT_EQ(Source().decoded, expected);
    // The extra time lets the end notice be delivered, and a count of exactly one also rules out a
    // repeated notice.
    Run(100);
    EXPECT_EQ(EndNotices(), 1);
}

TEST_F(VideoObjectTest, APlayWithBothWordsMinusOneChangesNothingWhilePlayingAndResumesWhenStopped) {
    AddTestVideo(QRVVideo::kFitStretched);
    Show();
    Action(QRVVideo::kPlayAction, 0, -1);
    Run(700);
    const int32_t reached = Video().GetCurrentFrame();
    // 700 ms is about ten frames of 70 ms; the bound of 9 allows for one not yet due.
    EXPECT_GE(reached, 9);
    // Two words of -1 give no range, so a running play keeps both its frame and its state.
    Action(QRVVideo::kPlayAction, -1, -1);
    EXPECT_EQ(Video().GetCurrentFrame(), reached);
    EXPECT_TRUE(Video().IsPlaying());
    Action(QRVVideo::kStopAction, -1, -1);
    EXPECT_FALSE(Video().IsPlaying());
    const int32_t stopped = Video().GetCurrentFrame();
    Run(500);
    EXPECT_EQ(Video().GetCurrentFrame(), stopped);
    // The same action after a stop picks up at the frame where the stop left it, not at the start
    // of the earlier range.
    Action(QRVVideo::kPlayAction, -1, -1);
    EXPECT_TRUE(Video().IsPlaying());
    EXPECT_EQ(Video().GetCurrentFrame(), stopped);
    // Three frame steps of 70 ms.
    Run(210);
    EXPECT_EQ(Video().GetCurrentFrame(), stopped + 3);
}

TEST_F(VideoObjectTest, SeeksAreCountedFromTheStartTheCurrentFrameOrTheEndAndHeldInsideTheVideo) {
    AddTestVideo(QRVVideo::kFitStretched);
    Show();
    struct Row {
        int32_t mode, position, frame;
    };
    // The rows depend on their order, since each seek starts from the frame the row before left.
    // From 84, 2000 ms forward is 84 + 30 = 114, held at 99. Mode 7 is no known origin and must
    // leave frame 0 in place, where a seek from the start would give 45.
    const Row rows[] = {
        {QRVVideo::kSeekFromEnd, -1000, 84}, // one second before the last frame, 99
        {QRVVideo::kSeekFromCurrent, 2000, 99}, {QRVVideo::kSeekFromStart, 1000, 15},
        {QRVVideo::kSeekFromStart, 100000, 99}, {QRVVideo::kSeekFromStart, -5000, 0},
        {QRVVideo::kSeekFromCurrent, -1000, 0}, {7, 3000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.position));
        Action(QRVVideo::kSeekAction, row.position, row.mode);
        Repaint();
        EXPECT_EQ(Video().GetCurrentFrame(), row.frame);
        EXPECT_EQ(ShownColour(), FrameColour(row.frame));
    }
}

// lastFrameShown counts how often frame 9, the last of the range, is decoded, which equals the
// number of completed passes. One repeat means two passes, 1400 ms, so 1500 ms is enough; endless
// play completes seven in 5000 ms, as 5000 / 700 is 7.1.
struct RepeatRow {
    int16_t repeats;
    DWORD runMs;
    bool playing;
    size_t lastFrameShown;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const RepeatRow& c, std::ostream* out) {
    *out << c.repeats << '/' << c.runMs;
}

class VideoRepeatTest : public VideoObjectTest, public ::testing::WithParamInterface<RepeatRow> {};

// A range of 10 frames lasts 700 ms on the 5 ms steps of the test clock.
INSTANTIATE_TEST_SUITE_P(Repeats, VideoRepeatTest,
                         ::testing::Values(RepeatRow{0, 1500, false, 1}, RepeatRow{1, 1500, false, 2},
                                           RepeatRow{-1, 5000, true, 7}));

TEST_P(VideoRepeatTest, RepeatsReplayTheRangeAndMinusOneNeverEnds) {
    AddTestVideo(QRVVideo::kFitStretched, GetParam().repeats);
    Show();
    Source().decoded.clear();
    // 666 ms falls inside frame 9, so the range is frames 0 to 9 and frame 10 must never be
    // decoded.
    Action(QRVVideo::kPlayAction, 0, 666);
    Run(GetParam().runMs);
    EXPECT_EQ(Video().IsPlaying(), GetParam().playing);
    EXPECT_EQ(std::count(Source().decoded.begin(), Source().decoded.end(), 9u), GetParam().lastFrameShown);
    EXPECT_EQ(std::count(Source().decoded.begin(), Source().decoded.end(), 10u), 0);
    Run(50);
    // The notice belongs to the end of the whole play, not to each pass: with one repeat there is
    // still just one beep, and with endless play none.
    EXPECT_EQ(EndNotices(), GetParam().playing ? 0 : 1);
}

class VideoSlowMachineTest : public VideoObjectTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(ElapsedTime, VideoSlowMachineTest, ::testing::Bool());

TEST_P(VideoSlowMachineTest, EveryFrameShowsLateUnlessFramesFollowTheElapsedTime) {
    const bool elapsed = GetParam();
    AddTestVideo(QRVVideo::kFitStretched | (elapsed ? QRVVideo::kFrameFromElapsedTime : 0));
    Show();
    Action(QRVVideo::kPlayAction, 0, -1);
    // Each pass of the update controller comes 200 ms after the one before.
    for (int step = 0; step < 10; ++step) {
        // Moving the clock and updating by hand gives one late pass per step, unlike Run with its
        // 5 ms steps.
        m_harness.Advance(200);
        m_app->Update();
    }
    // Ten passes make 2000 ms. Following the elapsed time skips ahead to frame 30, while otherwise
    // each pass advances a single frame and reaches 10.
    EXPECT_EQ(Video().GetCurrentFrame(), elapsed ? 30 : 10);
}

TEST_F(VideoObjectTest, WithOpenWhilePlayingTheVideoOpensOnlyToPlayAndClosesWhenItStops) {
    AddTestVideo(QRVVideo::kFitStretched | QRVVideo::kOpenWhilePlaying);
    Show();
    EXPECT_FALSE(Video().IsOpen());
    Action(QRVVideo::kPlayAction, 0, 1000);
    EXPECT_TRUE(Video().IsOpen());
    // 200 ms is well short of the 1000 ms range, so it is the stop action, not the end of the
    // range, that closes the video.
    Run(200);
    Action(QRVVideo::kStopAction, -1, -1);
    EXPECT_FALSE(Video().IsOpen());
    EXPECT_EQ(Video().GetStream(), nullptr);
}

TEST_F(VideoObjectTest, AStopFiresTheEndNoticeEvenWhenNothingPlays) {
    AddTestVideo(QRVVideo::kFitStretched);
    Show();
    Action(QRVVideo::kStopAction, -1, -1);
    Run(50);
    EXPECT_EQ(EndNotices(), 1);
}

TEST_F(VideoObjectTest, ASoundTrackClocksTheFramesAndTheTimerTakesOverWhenItEndsEarly) {
    // Must be set before the video opens, because CreateStream reads it then.
    SoundMs() = 1000;
    AddTestVideo(QRVVideo::kFitStretched | QRVVideo::kFrameFromElapsedTime);
    Play().MakeSoundManager();
    ASSERT_EQ(m_app->Goto(1), 1);
    Repaint();
    ASSERT_NE(Video().GetWaveSource(), nullptr);
    Action(QRVVideo::kPlayAction, 0, 3000);
    // The same pointer, so the sound manager plays the video's own source and not a clone.
    EXPECT_EQ(m_app->GetSoundManager()->GetWaveSource(), Video().GetWaveSource());
    RunWithMessages(500);
    // 500 / 66.666 is 7.5; the tolerance of one covers the coarser steps of the sound clock.
    EXPECT_NEAR(Video().GetCurrentFrame(), 7, 1);
    // The one-second track has ended long before the video's three seconds.
    RunWithMessages(3000);
    EXPECT_FALSE(Video().IsPlaying());
    // 3000 ms is frame 45. The track covers only about the first 15 frames, so reaching it proves
    // that the play went on without sound.
    EXPECT_EQ(Video().GetCurrentFrame(), 45);
    EXPECT_EQ(ShownColour(), FrameColour(45));
}

TEST_F(VideoObjectTest, TheNoSoundFieldLeavesTheTrackOut) {
    // With a track on offer, only the no-sound field can account for the missing wave source.
    SoundMs() = 1000;
    qrvbuild::VideoObjectFields fields;
    fields.noSound = 1;
    fields.resource.path = "clip.avi";
    qrvbuild::AddVideo(AddPage(1, kPage), 1, fields, kTestVideoKind);
    Show();
    // Checked first, since a video that failed to open would have no wave source either.
    ASSERT_TRUE(Video().IsOpen());
    EXPECT_EQ(Video().GetWaveSource(), nullptr);
}

// frame holds two points that must show the video and page two that must show the white page,
// chosen close to the edges of the expected rectangle. For the aspect and centred fits the page
// points lie inside the object, in the margin the frame leaves.
struct FitRow {
    uint16_t flags;
    POINT frame[2];
    POINT page[2];
};

void PrintTo(const FitRow& c, std::ostream* out) {
    *out << c.flags << '/' << c.frame[0].x << ',' << c.frame[0].y << ',' << c.frame[1].x << ','
         << c.frame[1].y;
}

class VideoFitTest : public VideoObjectTest, public ::testing::WithParamInterface<FitRow> {};

// The object covers (10, 10)-(90, 60); the frame is 40 x 20.
INSTANTIATE_TEST_SUITE_P(
    Fits, VideoFitTest,
    ::testing::Values(
        // At native size in the top-left corner.
        FitRow{QRVVideo::kFitNative, {{12, 12}, {49, 29}}, {{51, 20}, {20, 31}}},
        // Tiled from the corner: the third row of tiles is cut by the bottom.
        FitRow{QRVVideo::kFitTiled, {{55, 35}, {85, 57}}, {{95, 35}, {50, 62}}},
        FitRow{QRVVideo::kFitStretched, {{11, 11}, {88, 58}}, {{9, 30}, {50, 61}}},
        // Stretched keeping 2:1 into 80 x 50: 80 x 40, centred from y 15 to 55.
        FitRow{QRVVideo::kFitStretched | QRVVideo::kKeepAspect, {{12, 16}, {88, 54}}, {{50, 12}, {50, 57}}},
        // Centred at native size: (30, 25)-(70, 45).
        FitRow{QRVVideo::kFitCentred, {{31, 26}, {69, 44}}, {{28, 30}, {50, 47}}}));

TEST_P(VideoFitTest, TheFrameIsPlacedByTheFitMode) {
    AddTestVideo(GetParam().flags);
    Show();
    // Frame 15 instead of 0, so that the colour proves a frame decoded on request is drawn and not
    // the initial image.
    Action(QRVVideo::kSeekAction, 1000, QRVVideo::kSeekFromStart);
    Repaint();
    for (const POINT& at : GetParam().frame)
        EXPECT_EQ(PagePixel(at.x, at.y), FrameColour(15)) << at.x << "," << at.y;
    for (const POINT& at : GetParam().page)
        EXPECT_EQ(PagePixel(at.x, at.y), kPage) << at.x << "," << at.y;
}

TEST_F(VideoObjectTest, TheColourKeyShowsThePageThroughTheKeyedPixels) {
    Source().keyedQuarter = true;
    AddTestVideo(QRVVideo::kFitStretched | QRVVideo::kColourKey, 0, kKey);
    Show();
    Action(QRVVideo::kSeekAction, 1000, QRVVideo::kSeekFromStart);
    Repaint();
    // The frame's left quarter covers x 10 to 29 of the stretched frame.
    EXPECT_EQ(PagePixel(15, 30), kPage);
    // x 28 and x 32 lie on either side of the edge at x 30, where 10 keyed columns stretched by
    // two end.
    EXPECT_EQ(PagePixel(28, 50), kPage);
    EXPECT_EQ(PagePixel(32, 30), FrameColour(15));
    EXPECT_EQ(PagePixel(85, 55), FrameColour(15));
}

TEST_F(VideoObjectTest, TheRecordReadsItsFieldsAndACopyKeepsThem) {
    struct Row {
        uint16_t flags;
        int16_t repeats;
        uint32_t key;
        uint8_t noSound;
        bool writeNoSound;
    };
    // The first key has its top byte set, to show that all 32 bits survive. The second row asks
    // for no sound but leaves the field out of the record, so it must read as 0.
    const Row rows[] = {{0x4D, -1, 0x01000007, 1, true}, {0x12, 3, 0x00FF00FF, 1, false}};
    qrvbuild::FolderBuilder& page = AddPage(1, kPage);
    int32_t number = 0;
    for (const Row& row : rows) {
        qrvbuild::VideoObjectFields fields;
        fields.flags = row.flags;
        fields.repeats = row.repeats;
        fields.colourKey = row.key;
        fields.noSound = row.noSound;
        fields.writeNoSound = row.writeNoSound;
        qrvbuild::AddVideo(page, ++number, fields);
    }
    Show();
    number = 0;
    for (const Row& row : rows) {
        // Taken before the increment, so the trace shows one less than the object's number.
        SCOPED_TRACE(number);
        auto& video = Object<QRVVideo>(++number);
        std::unique_ptr<QRVObject> copy(video.Clone());
        // The original and its clone go through the same checks. The cast gives null if the clone
        // is of another class, which the assertion stops before use.
        for (QRVVideo* seen : {&video, dynamic_cast<QRVVideo*>(copy.get())}) {
            ASSERT_NE(seen, nullptr);
            const QRVVideo::QRVVideoProperties& record = seen->GetVideoProperties();
            EXPECT_EQ(record.m_Flags, row.flags);
            EXPECT_EQ(record.m_Repeats, row.repeats);
            EXPECT_EQ(record.m_ColourKey, row.key);
            EXPECT_EQ(record.m_NoSound, row.writeNoSound ? row.noSound : 0);
        }
    }
}

} // namespace
} // namespace objecttest
