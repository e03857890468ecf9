// The video object over real files beside the publication: an AVI decoded and clocked by its PCM sound,
// a Cinepak film whose IMA ADPCM sound reaches the wave channel as PCM, an FLC animation, and a codec the
// player lacks; the video wave source's buffer layout.
#include "VideoTestSupport.h"

#include "media/KXAVI.h"
#include "media/QRVSoundManager.h"
#include "media/QRVVideo.h"
#include "media/QRVVideoWaveSource.h"
#include "support/builder/VideoWriters.h"
#include "support/video/AviWriter.h"
#include "support/video/FlicWriter.h"
#include "support/video/MediaEncoders.h"

#include <gtest/gtest.h>

#include <fstream>

namespace objecttest {
namespace {

using qrvtest::AviFileSpec;

// Frame n is one colour: its index in green.
qrvtest::TestPicture SolidPicture(int width, int height, int n) {
    qrvtest::TestPicture picture;
    picture.width = width;
    picture.height = height;
    // The bytes go in blue, green, red order. The green value n * 4 fits a byte up to n = 63; the
    // longest film here ends at frame 44, with green 176.
    for (int i = 0; i < width * height; ++i)
        picture.bgr.insert(picture.bgr.end(), {0x30, uint8_t(n * 4), 0xC0});
    return picture;
}

// The same colour as SolidPicture paints, but RGB takes red first, so the constants stand in the
// opposite order. Change the two together, or every pixel check against a decoded AVI frame fails.
COLORREF SolidColour(int n) {
    return RGB(0xC0, n * 4, 0x30);
}

// Mono 16-bit silence of the given number of samples, cut into chunks of a fifteenth of a second.
// At 22050 Hz a chunk is 1470 samples, or 2940 bytes, and the last one holds whatever is left. The
// rate must be at least 15, since a lower one makes the step zero and the loop would not end.
qrvtest::AviAudioTrack SilentPcm(int rate, int frames) {
    qrvtest::AviAudioTrack track;
    track.format = qrvtest::WaveFormatBytes(WAVEFORMATEX{1, 1, DWORD(rate), DWORD(rate) * 2, 2, 16, 0});
    // Rate over scale gives the samples per second: 44100 / 2 = 22050, with each sample 2 bytes
    // long.
    track.scale = 2;
    track.rate = DWORD(rate) * 2;
    track.sampleSize = 2;
    for (int left = frames; left > 0; left -= rate / 15)
        track.chunks.push_back(std::vector<uint8_t>(size_t(std::min(left, rate / 15)) * 2, 0));
    return track;
}

// A test that shows a page first writes its film to PathOf, then adds the video that names it with
// AddFileVideo, and calls ShowWithManagers last, because the page is shown there.
class VideoFilesTest : public VideoTest {
protected:
    void AddFileVideo(const std::string& name, uint16_t flags, int8_t kind) {
        qrvbuild::VideoObjectFields fields;
        fields.flags = flags;
        fields.resource = {name, 1, kind};
        AddVideoObject(fields);
    }
    std::string PathOf(const std::string& name) { return (m_directory / name).string(); }
    // Shows page 1 with the resource and sound managers that the player's start-up makes.
    void ShowWithManagers() {
        // Both managers are set up before the page is entered, so they are already in place when
        // the video on it is opened.
        ObjectApp& app = Play();
        app.UseResourceManager();
        app.MakeSoundManager();
        ASSERT_EQ(app.Goto(1), 1);
        Repaint();
    }
};

// The sound's position is the reference: at each step the test turns it into a frame number and
// compares that with the frame the video has reached. The four steps take about two seconds of a
// three-second film, so the end is not reached.
TEST_F(VideoFilesTest, AnAviWithPcmSoundShowsTheFrameOfTheSoundsPosition) {
    AviFileSpec spec;
    qrvtest::AviVideoTrack video;
    video.width = 40;
    video.height = 20;
    for (int n = 0; n < 45; ++n)
        video.frames.push_back({qrvtest::RawDibFrame(SolidPicture(40, 20, n), 24), true, {}});
    spec.video = video;
    // Three seconds of sound make 45 chunks, one for each picture.
    spec.audio = SilentPcm(22050, 22050 * 3);
    ASSERT_TRUE(qrvtest::WriteAviFile(PathOf("film.avi"), spec));
    AddFileVideo("film.avi", QRVVideo::kFitStretched | QRVVideo::kFrameFromElapsedTime, 6);
    ShowWithManagers();
    ASSERT_TRUE(Video().IsOpen());
    ASSERT_NE(Video().GetWaveSource(), nullptr);
    EXPECT_EQ(PagePixel(50, 30), SolidColour(0));
    Action(QRVVideo::kPlayAction, -1, -1);
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        RunWithMessages(500);
        const int32_t position = m_app->GetSoundManager()->GetWavePosition(Video().GetWaveSource());
        ASSERT_GE(position, 0);
        // The position is in milliseconds and a frame lasts 66666 microseconds, so 500 ms gives
        // 500000 / 66666 = frame 7.
        const int32_t frame = static_cast<int32_t>(int64_t(position) * 1000 / 66666);
        // The sound can move on between the last frame change and the reading of its position,
        // hence the tolerance of one. The pixel below is compared with the video's own frame and
        // must match exactly.
        EXPECT_NEAR(Video().GetCurrentFrame(), frame, 1);
        EXPECT_EQ(PagePixel(50, 30), SolidColour(Video().GetCurrentFrame()));
    }
}

TEST_F(VideoFilesTest, ACinepakFilmHandsItsAdpcmSoundToTheWaveChannelAsPcm) {
    AviFileSpec spec;
    qrvtest::AviVideoTrack video;
    std::vector<qrvtest::TestPicture> pictures;
    for (int n = 0; n < 15; ++n)
        pictures.push_back(qrvtest::MovingPicture(64, 48, n));
    ASSERT_TRUE(qrvtest::EncodeVideoTrack("cinepak", pictures, 5, video));
    spec.video = video;
    qrvtest::AviAudioTrack sound;
    ASSERT_TRUE(
        qrvtest::EncodeAudioTrack("adpcm_ima_wav", qrvtest::TestTone(22050, 2, 22050), 2, 22050, sound));
    spec.audio = sound;
    ASSERT_TRUE(qrvtest::WriteAviFile(PathOf("film.avi"), spec));
    AddFileVideo("film.avi", QRVVideo::kFitStretched, 6);
    ShowWithManagers();
    ASSERT_TRUE(Video().IsOpen());
    EXPECT_EQ(Video().GetFrameCount(), 15);
    QRVWaveSource* source = Video().GetWaveSource();
    ASSERT_NE(source, nullptr);
    // The test opens the source itself to read its format and data, so it also has to release the
    // block and close the source at the end.
    ASSERT_TRUE(source->Open());
    const WAVEFORMATEX* format = source->GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format->wBitsPerSample, 16);
    EXPECT_EQ(format->nChannels, 2);
    // A second of stereo 16-bit PCM, give or take the last block.
    EXPECT_NEAR(double(source->GetDataLength()), 22050.0 * 4, 4096.0);
    // Fifteen frames a second: as many buffers, each a frame's sound and a block more.
    uint32_t count = 0, bytes = 0;
    source->GetBufferLayout(count, bytes);
    EXPECT_EQ(count, 15u);
    // 88200 / 15 = 5880 bytes for a frame's sound, and 4 more for one block of two 16-bit
    // channels: 5884.
    EXPECT_EQ(bytes, 88200u / 15 + 4);
    const uint8_t* block = nullptr;
    uint32_t size = 0;
    // Offset 4000 is a whole number of 4-byte blocks and lies far enough from the end of the sound
    // for a full buffer to follow it.
    const int32_t cookie = source->GetBlock(4000, block, size);
    ASSERT_NE(cookie, QRVWaveSource::kNoBlock);
    EXPECT_EQ(size, bytes);
    source->ReleaseBlock(cookie);
    source->Close();
}

TEST_F(VideoFilesTest, AnFlcBesideThePublicationIsDecodedByThePlayer) {
    qrvtest::FlicBytes palette;
    // One packet that skips no colours; its count byte of 0 stands for all 256, which the loop
    // then supplies.
    qrvtest::PutWord(palette, 1);
    qrvtest::PutBytes(palette, {0, 0});
    for (int i = 0; i < 256; ++i)
        qrvtest::PutBytes(palette, {i, 255 - i, 0x20});
    std::vector<qrvtest::FlicBytes> frames;
    for (int n = 0; n < 4; ++n) {
        // Every pixel of frame n is colour 10 n: the literal rows of an 8 x 4 picture.
        qrvtest::FlicBytes rows(32, uint8_t(10 * n));
        std::vector<qrvtest::FlicBytes> chunks;
        // Only the first frame carries the palette; the later ones rely on it staying in force.
        if (n == 0)
            chunks.push_back(qrvtest::FlicChunk(4, palette));
        chunks.push_back(qrvtest::FlicChunk(16, rows));
        frames.push_back(qrvtest::FlicFrame(chunks));
    }
    const qrvtest::FlicBytes file = qrvtest::FlicFile(qrvtest::FlicHeader(), frames);
    std::ofstream(PathOf("spin.flc"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    AddFileVideo("spin.flc", QRVVideo::kFitStretched, 7);
    ShowWithManagers();
    ASSERT_TRUE(Video().IsOpen());
    EXPECT_EQ(Video().GetFrameTime(), 67000);
    // At 67 ms a frame, 134 ms is the start of frame 2. Its pixels have index 20, which the
    // palette maps to red 20, green 255 - 20 = 235 and blue 0x20.
    Action(QRVVideo::kSeekAction, 134, QRVVideo::kSeekFromStart);
    Repaint();
    EXPECT_EQ(Video().GetCurrentFrame(), 2);
    EXPECT_EQ(PagePixel(50, 30), RGB(20, 235, 0x20));
}

// The container is well formed and only the compression code is unknown, so it is the codec lookup
// that keeps the video closed. The page's own colour then shows where the film would have been.
TEST_F(VideoFilesTest, AFilmOfACodecThePlayerLacksLeavesTheVideoClosed) {
    AviFileSpec spec;
    qrvtest::AviVideoTrack video;
    video.compression = mmioFOURCC('Q', 'Q', 'Q', 'Q');
    video.width = 16;
    video.height = 8;
    video.frames.push_back({std::vector<uint8_t>(64, 1), true, {}});
    spec.video = video;
    ASSERT_TRUE(qrvtest::WriteAviFile(PathOf("film.avi"), spec));
    AddFileVideo("film.avi", QRVVideo::kFitStretched, 6);
    ShowWithManagers();
    EXPECT_FALSE(Video().IsOpen());
    EXPECT_EQ(PagePixel(50, 30), kPage);
}

// The count is the track's initial frames if there are any, otherwise the whole frames in a
// second, but at least 1: 1000000 / 66666 = 15, while two-second frames give 0 and so 1. A frame
// time of 0 gives the same result as 66666. The buffer size follows the frame time and not the
// count, so 4 initial frames still give 2942 bytes.
TEST_F(VideoFilesTest, TheWaveSourceTakesTheInitialFramesOrAtLeastOneFrameASecond) {
    struct Row {
        uint32_t microSecPerFrame;
        uint32_t initialFrames;
        uint32_t count;
        uint32_t bytes;
    };
    // 22050 Hz mono 16-bit: 44100 bytes a second, blocks of 2.
    const Row rows[] = {{66666, 0, 15, 44100 / 15 + 2},
                        {66666, 4, 4, 44100 / 15 + 2},
                        {2000000, 0, 1, 44100 + 2},
                        {0, 0, 15, 44100 / 15 + 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.microSecPerFrame);
        AviFileSpec spec;
        qrvtest::AviVideoTrack video;
        video.width = 8;
        video.height = 4;
        video.frames.push_back({qrvtest::RawDibFrame(SolidPicture(8, 4, 1), 24), true, {}});
        spec.video = video;
        spec.microSecPerFrame = row.microSecPerFrame;
        spec.audio = SilentPcm(22050, 22050);
        spec.audio->initialFrames = row.initialFrames;
        ASSERT_TRUE(qrvtest::WriteAviFile(PathOf("layout.avi"), spec));
        // The source is built on this object, so the AVI is declared first and outlives it. The
        // layout is read here without opening the source.
        KXAVI avi;
        ASSERT_TRUE(avi.Open(PathOf("layout.avi").c_str(), 24));
        QRVVideoWaveSource source(avi);
        uint32_t count = 0, bytes = 0;
        source.GetBufferLayout(count, bytes);
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(bytes, row.bytes);
    }
}

} // namespace
} // namespace objecttest
