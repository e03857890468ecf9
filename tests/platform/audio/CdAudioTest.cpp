// The "cdaudio" stand-in: track files to a table of contents, its positions in the three time formats,
// plays over tracks with their notices, and the sound that reaches the compact-disc line.
#include "../winsys/WinsysFixture.h"
#include "platform/WinMM.h"
#include "platform/mm/AudioMix.h"
#include "platform/mm/CdDisc.h"
#include "support/builder/SoundWriters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes track files into a temporary directory, opens the "cdaudio" device on them through
// mciSendCommandA and checks positions, play lengths and the mixed sound. The small packers build
// MCI positions from the low byte up, so each part must fit a byte. The fixture wraps the open,
// set, status and play commands. Its NextNotice steps the clock until a play reports its end,
// which is how lengths are measured. Tracks have to be written before the device is opened, and
// the time format set before positions are passed or read.
DWORD Tmsf(DWORD track, DWORD minutes = 0, DWORD seconds = 0, DWORD frames = 0) {
    return track | minutes << 8 | seconds << 16 | frames << 24;
}
DWORD Msf(DWORD minutes, DWORD seconds, DWORD frames) {
    return minutes | seconds << 8 | frames << 16;
}

TEST(CdDiscTest, TrackFileNames) {
    const struct {
        const char* name;
        // 0 stands for "not a track". The number must have exactly two digits, while upper and
        // lower case make no difference.
        int number;
    } cases[] = {
        {"track01.wav", 1},  {"TRACK12.FLAC", 12},   {"Track07.Ogg", 7},  {"track99.mp3", 99},
        {"track00.wav", 0},  {"track1.wav", 0},      {"track001.wav", 0}, {"track01.aiff", 0},
        {"xtrack01.wav", 0}, {"track01.wav.bak", 0}, {"trackAB.wav", 0},  {"track01", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackNumberOfName(c.name), c.number) << c.name;
}

TEST(CdDiscTest, TracksFollowEachOtherFromTwoSeconds) {
    // One second (44100 frames), no file for 2, half a second and one sample (a part frame counts whole).
    const KCdDisc disc = LayOutCdDisc({{1, {"a", 44100}}, {3, {"c", 22051}}});
    ASSERT_EQ(disc.tracks.size(), 3u);
    // Two seconds at 75 frames a second.
    EXPECT_EQ(disc.tracks[0].startFrame, 150u);
    EXPECT_EQ(disc.tracks[0].lengthFrames, 75u);
    // The missing track keeps its place in the numbering with no length, so tracks 2 and 3 start
    // on the same frame.
    EXPECT_EQ(disc.tracks[1].startFrame, 225u);
    EXPECT_EQ(disc.tracks[1].lengthFrames, 0u);
    EXPECT_TRUE(disc.tracks[1].path.empty());
    EXPECT_EQ(disc.tracks[2].startFrame, 225u);
    EXPECT_EQ(disc.tracks[2].lengthFrames, 38u);
    // 225 + 38: the end is the frame after the last one.
    EXPECT_EQ(disc.EndFrame(), 263u);
}

class CdAudioTest : public WinsysTest {
protected:
    HWND window;
    std::string directory;
    void SetUp() override {
        WinsysTest::SetUp();
        // A message-only window, there just to receive the play notices.
        window = CreateWindowExA(0, "Test", "", 0, 0, 0, 0, 0, HWND_MESSAGE, HMENU(), HINSTANCE(), nullptr);
        directory = testing::TempDir() + "cd";
        // Files left by an earlier test would turn up as tracks, so each test begins with an empty
        // directory.
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    void TearDown() override {
        // The drive would outlast the fixture. The test without a disc relies on finding none when
        // it starts.
        qrvbuild::ForgetCdRomDrive();
        WinsysTest::TearDown();
    }
    MCIDEVICEID Open(MCIERROR expected = 0) {
        MCI_OPEN_PARMSA open{};
        open.lpstrDeviceType = "cdaudio";
        EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)), expected);
        return open.wDeviceID;
    }
    void SetFormat(MCIDEVICEID device, DWORD format) {
        MCI_SET_PARMS set{};
        set.dwTimeFormat = format;
        ASSERT_EQ(mciSendCommandA(device, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)),
                  0u);
    }
    // Track 0 means that no track is named: the flag is left out and the question is about the
    // device as a whole.
    DWORD Status(MCIDEVICEID device, DWORD item, DWORD track = 0) {
        MCI_STATUS_PARMS status{};
        status.dwItem = item;
        status.dwTrack = track;
        const DWORD flags = MCI_STATUS_ITEM | (track ? MCI_TRACK : 0);
        EXPECT_EQ(mciSendCommandA(device, MCI_STATUS, flags, reinterpret_cast<DWORD_PTR>(&status)), 0u);
        return static_cast<DWORD>(status.dwReturn);
    }
    // With MCI_NOTIFY the command returns at once and the end is posted to the window. The
    // positions count only if the flags include MCI_FROM or MCI_TO.
    MCIERROR Play(MCIDEVICEID device, DWORD flags, DWORD from = 0, DWORD to = 0) {
        MCI_PLAY_PARMS play{static_cast<DWORD_PTR>(window.id), from, to};
        return mciSendCommandA(device, MCI_PLAY, flags | MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    }
    // The clock time of the first notice after `start`, and its code.
    std::pair<DWORD, WPARAM> NextNotice(DWORD limit) {
        // Drops notices of earlier plays. The loop then goes on a millisecond at a time, so the
        // clock reads close to the moment the notice came. A code of 0 means that none arrived, as
        // MCI_NOTIFY_SUCCESSFUL is 1.
        seen.clear();
        for (DWORD waited = 0; waited < limit; ++waited) {
            harness->Advance(1);
            Drain();
            for (const KSeenMessage& m : seen)
                if (m.message == MM_MCINOTIFY)
                    return {harness->Now(), m.wParam};
        }
        return {harness->Now(), 0};
    }
};

TEST_F(CdAudioTest, TheTableOfContentsInEachTimeFormat) {
    // 1 s, no file, 38 frames.
    ASSERT_TRUE(qrvbuild::WriteCdTracks(directory, {75, 0, 38}));
    const MCIDEVICEID device = Open();
    EXPECT_EQ(Status(device, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
    SetFormat(device, MCI_FORMAT_MSF);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION, 1), Msf(0, 2, 0));
    // Frame 225 is three seconds: the two before the first track and the one it lasts.
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION, 2), Msf(0, 3, 0));
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION, 3), Msf(0, 3, 0));
    EXPECT_EQ(Status(device, MCI_STATUS_LENGTH, 1), Msf(0, 1, 0));
    EXPECT_EQ(Status(device, MCI_STATUS_LENGTH, 2), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_LENGTH, 3), Msf(0, 0, 38));
    // A fresh device stands at the start of track 1.
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), Msf(0, 2, 0));
    SetFormat(device, MCI_FORMAT_TMSF);
    // In this format a position is relative to its track, so a track's own start has zeros behind
    // its number.
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION, 3), Tmsf(3));
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), Tmsf(1));
    SetFormat(device, MCI_FORMAT_MILLISECONDS);
    EXPECT_EQ(Status(device, MCI_STATUS_LENGTH, 1), 1000u);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION, 3), 3000u);
    // Sent by hand, since the Status helper expects success.
    MCI_STATUS_PARMS beyond{};
    beyond.dwItem = MCI_STATUS_POSITION;
    beyond.dwTrack = 4;
    EXPECT_EQ(mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK,
                              reinterpret_cast<DWORD_PTR>(&beyond)),
              MCIERR_OUTOFRANGE);
    EXPECT_EQ(mciSendCommandA(device, MCI_CLOSE, 0, 0), 0u);
}

TEST_F(CdAudioTest, PlaysEndAtTheirRangesEnd) {
    ASSERT_TRUE(qrvbuild::WriteCdTracks(directory, {75, 0, 38}));
    const MCIDEVICEID device = Open();
    SetFormat(device, MCI_FORMAT_TMSF);
    struct Case {
        const char* what;
        DWORD flags, from, to;
        DWORD lastsMs;
    };
    // An end position is where the play stops, so Tmsf(2) means the end of track 1. Frame 38 of 75
    // leaves 37 frames, or 493 ms, and the 38 frames of track 3 last 507 ms.
    const Case cases[] = {
        {"track 1 to track 3 (track 2 has no length)", MCI_FROM | MCI_TO, Tmsf(1), Tmsf(3), 1000},
        {"half way into track 1 to its end", MCI_FROM | MCI_TO, Tmsf(1, 0, 0, 38), Tmsf(2), 493},
        {"track 3 to the end of the disc", MCI_FROM, Tmsf(3), 0, 507},
        {"a 'to' past the last track plays to the end", MCI_FROM | MCI_TO, Tmsf(3), Tmsf(99), 507},
    };
    for (const Case& c : cases) {
        const DWORD start = harness->Now();
        ASSERT_EQ(Play(device, c.flags, c.from, c.to), 0u) << c.what;
        const auto [when, notice] = NextNotice(3000);
        EXPECT_EQ(notice, MCI_NOTIFY_SUCCESSFUL) << c.what;
        // An empty peek moves the headless clock a millisecond: the notice is seen within two of its time.
        EXPECT_NEAR(double(when - start), double(c.lastsMs), 2.0) << c.what;
    }
    // A start must lie on a track that exists, unlike an end, which may lie past the last one.
    EXPECT_EQ(Play(device, MCI_FROM, Tmsf(4)), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Play(device, MCI_FROM, Tmsf(0)), MCIERR_OUTOFRANGE);
    EXPECT_EQ(mciSendCommandA(device, MCI_CLOSE, 0, 0), 0u);
}

TEST_F(CdAudioTest, TheTrackFilesSoundOnTheCompactDiscLine) {
    // A 44100 Hz 16-bit stereo track of 75 frames (one second) with a known saw tooth.
    std::vector<uint8_t> samples;
    // Counts single values, not frames: 44100 frames of left and right in turn, running from -1500
    // to 1499.
    for (size_t i = 0; i < 44100 * 2; ++i) {
        const int16_t v = static_cast<int16_t>((i * 53) % 3000 - 1500);
        samples.push_back(static_cast<uint8_t>(v & 0xFF));
        samples.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    const std::vector<uint8_t> file = qrvbuild::WaveFileBytes(44100, 16, 2, samples);
    // No file is written for track 1, so the one added below takes that number. Track 2 gives the
    // play a position to stop at.
    ASSERT_TRUE(qrvbuild::WriteCdTracks(directory, {0, 75}));
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the device opens.
    std::ofstream(directory + "/Track01.WAV", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    StartMixRecording();
    const MCIDEVICEID device = Open();
    SetFormat(device, MCI_FORMAT_TMSF);
    // Taken just before the play, to find where in the recording its first sample belongs.
    const uint64_t startFrame = MixFrameAtClock(harness->Now());
    // From half a second in (frame 37 is 21756 samples in) to the end of track 1.
    ASSERT_EQ(Play(device, MCI_FROM | MCI_TO, Tmsf(1, 0, 0, 37), Tmsf(2)), 0u);
    EXPECT_EQ(NextNotice(2000).second, MCI_NOTIFY_SUCCESSFUL);
    const std::vector<int16_t> mix = RecordedMix();
    ASSERT_GE(mix.size(), (startFrame + 20000) * 2);
    // The play starts on the millisecond nearest frame 37 (493 ms, sample 21741).
    const std::vector<int16_t> heard(mix.begin() + static_cast<std::ptrdiff_t>(startFrame * 2),
                                     mix.begin() + static_cast<std::ptrdiff_t>((startFrame + 20000) * 2));
    std::vector<int16_t> expected(20000 * 2);
    // Four bytes a frame. The comparison is exact, which holds only if the mix neither scales nor
    // resamples a track of this format.
    std::memcpy(expected.data(), samples.data() + 21741 * 4, expected.size() * 2);
    EXPECT_EQ(heard, expected);
    mciSendCommandA(device, MCI_CLOSE, 0, 0);
}

TEST_F(CdAudioTest, WithoutADiscTheDeviceDoesNotOpen) {
    // No CD-ROM drive at all, then a drive without track files.
    Open(MCIERR_HARDWARE);
    ASSERT_TRUE(qrvbuild::WriteCdTracks(directory, {}));
    std::ofstream(directory + "/readme.txt") << "no sound here";
    // The name is that of a track but the content is no sound, so a fitting name alone does not
    // make a disc.
    std::ofstream(directory + "/track01.wav") << "not a sound";
    Open(MCIERR_HARDWARE);
}

} // namespace
