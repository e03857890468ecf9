// Standard MIDI Files to time lines, and the "sequencer" device's commands and their notices.
#include "../winsys/WinsysFixture.h"
#include "platform/WinMM.h"
#include "platform/mm/AudioMix.h"
#include "platform/mm/MidiFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the lowest bytes of value last, the order the MIDI file format uses for its numbers:
// Big(out, 480, 2) appends 0x01, 0xE0. Higher bytes that do not fit are dropped silently, and
// bytes may be 4 at most, since a shift by 32 or more is undefined for a uint32_t.
void Big(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The length counts the events alone, not the eight bytes of tag and length before them: kNotes
// gives 13. Nothing is added to the events, so each caller supplies its own delta times and
// end-of-track event.
Bytes Track(const Bytes& events) {
    Bytes out = {'M', 'T', 'r', 'k'};
    Big(out, static_cast<uint32_t>(events.size()), 4);
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

// The 6 in the header is the length of the three 16-bit fields that follow. Format 1 means the
// tracks run side by side on one time line, which is why a tempo set in one track governs notes in
// another. A division with its top bit set is read as SMPTE frames and ticks, otherwise as ticks
// in a quarter.
Bytes Smf(uint16_t division, const std::vector<Bytes>& tracks, uint16_t format = 1) {
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    Big(out, format, 2);
    Big(out, static_cast<uint32_t>(tracks.size()), 2);
    Big(out, division, 2);
    for (const Bytes& track : tracks) {
        const Bytes chunk = Track(track);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};
// Two notes a quarter apart, the second in running status, then the end a quarter later (delta 480 is
// 0x83 0x60).
const Bytes kNotes = {0x00, 0x90, 60, 100, 0x83, 0x60, 62, 100, 0x83, 0x60, 0xFF, 0x2F, 0x00};

TEST(MidiFileTest, FilesToLengthsAndEvents) {
    // After 480 ticks comes a tempo event whose three bytes, 0x03D090, are 250000 microseconds a
    // quarter, twice as fast as the default 500000.
    const Bytes tempoHalf = {0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0x00};
    // The outer RIFF length stays zero, so this case passes only with a reader that does not hold
    // the file to it. The length of the data chunk is appended below.
    Bytes rmid = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    const Bytes inner = Smf(480, {kNotes});
    // RIFF lengths are little-endian, the reverse of the numbers Big writes, so the low byte goes
    // first.
    for (int i = 0; i < 4; ++i)
        rmid.push_back(static_cast<uint8_t>(inner.size() >> (8 * i)));
    rmid.insert(rmid.end(), inner.begin(), inner.end());
    struct Case {
        const char* what;
        Bytes file;
        double lengthMs;
        size_t events;
    };
    // The event count covers the two notes only: tempo and end-of-track events shape the length
    // but are not kept in the list. In the last case three bytes are cut, which leaves a delta of
    // 480 with no event behind it; that delta adds no time, so the length stays at the second
    // note, 500 ms.
    const Case cases[] = {
        {"two quarters at 120 a minute", Smf(480, {kNotes}), 1000, 2},
        // Tempo 250000 from the second quarter on: 500 + 250.
        {"tempo change in a track of its own", Smf(480, {tempoHalf, kNotes}), 750, 2},
        // 25 frames of 40 ticks: a tick is a millisecond; 960 ticks.
        {"SMPTE division", Smf(static_cast<uint16_t>((0xE7 << 8) | 40), {kNotes}), 960, 2},
        {"RMID", rmid, 1000, 2},
        {"track cut before its end ends at its last event",
         Smf(480, {Bytes(kNotes.begin(), kNotes.end() - 3)}), 500, 2},
    };
    for (const Case& c : cases) {
        KMidiFile file;
        std::string error;
        ASSERT_TRUE(ReadMidiFile(c.file.data(), c.file.size(), file, error)) << c.what << ": " << error;
        EXPECT_NEAR(file.lengthMs, c.lengthMs, 0.01) << c.what;
        ASSERT_EQ(file.events.size(), c.events) << c.what;
        // The second note has no status byte of its own, so 62 lands in data1 only if the reader
        // carries 0x90 over from the first. The size is asserted before, which keeps the index in
        // range.
        EXPECT_EQ(file.events[1].data1, 62) << c.what << ": running status";
    }
    KMidiFile file;
    std::string error;
    const Bytes tooShort = {'M', 'T', 'h', 'd', 0, 0};
    EXPECT_FALSE(ReadMidiFile(tooShort.data(), tooShort.size(), file, error));
    // With no ticks in a quarter a tick has no length, so the file must be refused rather than
    // divided by zero.
    const Bytes zeroDivision = Smf(0, {kNotes});
    EXPECT_FALSE(ReadMidiFile(zeroDivision.data(), zeroDivision.size(), file, error));
}

class MciTest : public WinsysTest {
protected:
    HWND window;
    std::string path;
    void SetUp() override {
        WinsysTest::SetUp();
        // A message-only window is enough here, since it serves only as the address to which
        // notices are posted.
        window = CreateWindowExA(0, "Test", "", 0, 0, 0, 0, 0, HWND_MESSAGE, HMENU(), HINSTANCE(), nullptr);
        path = testing::TempDir() + "tune.mid";
        // The tune is written anew for each test, so a test may overwrite it before it calls Open.
        // The stream is a temporary that closes at the end of its statement, so the file is
        // complete before a device reads it.
        const Bytes file = Smf(480, {kNotes}); // 1000 ms
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    MCIDEVICEID Open() {
        MCI_OPEN_PARMSA open{};
        open.lpstrDeviceType = "sequencer";
        open.lpstrElementName = path.c_str();
        // A fatal ASSERT cannot stand in a function that returns a value, so a failed open is
        // recorded here and the test goes on with whatever id the block holds.
        EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                                  reinterpret_cast<DWORD_PTR>(&open)),
                  0u);
        return open.wDeviceID;
    }
    // The device heeds from and to only when flags hold MCI_FROM and MCI_TO, so their defaults of
    // zero do not mean a play from the start. The window is passed every time, but a notice comes
    // only with MCI_NOTIFY.
    MCIERROR Play(MCIDEVICEID device, DWORD flags, DWORD from = 0, DWORD to = 0) {
        MCI_PLAY_PARMS play{static_cast<DWORD_PTR>(window.id), from, to};
        return mciSendCommandA(device, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play));
    }
    MCIERROR Simple(MCIDEVICEID device, UINT message, DWORD flags) {
        MCI_GENERIC_PARMS generic{static_cast<DWORD_PTR>(window.id)};
        return mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(&generic));
    }
    // The tests count on each call handing over just the notices that came since the call before.
    std::vector<WPARAM> Notices() { return MciNotices(); }
};

TEST_F(MciTest, CommandSequencesAndTheirNotices) {
    MCIDEVICEID device = Open();
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_LENGTH;
    ASSERT_EQ(mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)), 0u);
    EXPECT_EQ(status.dwReturn, 1000u);

    // A play that ends by itself.
    ASSERT_EQ(Play(device, MCI_NOTIFY | MCI_FROM | MCI_TO, 200, 700), 0u);
    // From 200 to 700 is 500 ms of play, so the notice is due on the 500th millisecond and not one
    // earlier.
    harness->Advance(499);
    EXPECT_TRUE(Notices().empty());
    harness->Advance(1);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});

    // Cut by another notifying play, then by a stop; a pause aborts too.
    Play(device, MCI_NOTIFY);
    // The notice this brings belongs to the play before it; the new play's own notice is still
    // owed, and the stop below turns it into a second abort.
    Play(device, MCI_NOTIFY | MCI_FROM, 0);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    Simple(device, MCI_STOP, 0);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    Play(device, MCI_NOTIFY | MCI_FROM, 0);
    Simple(device, MCI_PAUSE, 0);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});

    // A notifying status replaces a notice that nothing cut; it answers its own at once.
    Play(device, MCI_NOTIFY | MCI_FROM | MCI_TO, 0, 100);
    harness->Advance(100);
    // Takes out the success of the finished play, so that the next check sees the stop's own
    // notice alone.
    Notices();
    Simple(device, MCI_STOP, MCI_NOTIFY);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});

    // A to past the end plays to the end; a from past it fails.
    EXPECT_EQ(Play(device, MCI_FROM | MCI_TO, 900, 5000), 0u);
    // The tune is 1000 ms long, so 1001 is the first position that is out of range.
    EXPECT_EQ(Play(device, MCI_FROM, 1001), MCIERR_OUTOFRANGE);

    Play(device, MCI_NOTIFY | MCI_FROM, 0);
    EXPECT_EQ(Simple(device, MCI_CLOSE, 0), 0u);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    EXPECT_EQ(Simple(device, MCI_STOP, 0), MCIERR_INVALID_DEVICE_ID);
    // Twice the length of the tune, so the end of the play cut by the close would have shown
    // itself by now.
    harness->Advance(2000);
    EXPECT_TRUE(Notices().empty()) << "a closed device sends nothing more";
}

TEST_F(MciTest, ARecordedPlayRendersItsNotesThroughTheSoundfont) {
    StartMixRecording();
    MCIDEVICEID device = Open();
    ASSERT_EQ(Play(device, MCI_NOTIFY), 0u);
    harness->Advance(1000);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    const std::vector<int16_t> mix = RecordedMix();
    // At least nine tenths of a second of stereo samples, 79380, which leaves some slack at the
    // end of the recording.
    ASSERT_GE(mix.size(), 44100u * 2 * 9 / 10);
    int peak = 0;
    for (int16_t sample : mix)
        peak = std::max(peak, std::abs(int(sample)));
    EXPECT_GT(peak, 100) << "the soundfont's piano is heard";
}

// A note half a second into the file, played from 250 ms: the recording is silent until 250 ms into the play
// and sounds right after, so each event is rendered at its own sample.
TEST_F(MciTest, ANoteIsHeardAtItsTimeFromTheStartOfThePlay) {
    // The note starts after 480 ticks, 500 ms, and is released after 480 more, so the tune is
    // again 1000 ms long.
    const Bytes late = {0x83, 0x60, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes file = Smf(480, {late});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    StartMixRecording();
    MCIDEVICEID device = Open();
    ASSERT_EQ(Play(device, MCI_FROM, 250), 0u);
    harness->Advance(750);
    RenderMixUpTo(MixNow());
    const std::vector<int16_t> mix = RecordedMix();
    // The clock does not move between the start of the recording and the play, so recording frame
    // 0 is taken as 250 ms into the tune and the note at 500 ms falls on frame 11025.
    const size_t noteFrame = 44100 / 4;
    ASSERT_GE(mix.size(), (noteFrame + 882) * 2);
    // Takes frames, the end excluded, and doubles them because left and right samples alternate in
    // the mix.
    const auto peakOf = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from * 2; i < to * 2; ++i)
            peak = std::max(peak, std::abs(int(mix[i])));
        return peak;
    };
    // Before the note only the synthesizer's dither, of a unit or two.
    EXPECT_LE(peakOf(0, noteFrame), 2) << "nothing sounds before the note";
    // The piano's attack takes a few milliseconds.
    EXPECT_GT(peakOf(noteFrame, noteFrame + 882), 100) << "the note sounds within 20 ms of its time";
}

TEST_F(MciTest, DevicesThatCannotOpen) {
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = "/nonexistent/tune.mid";
    EXPECT_EQ(
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
        MCIERR_FILE_NOT_FOUND);
    // Now the file exists but holds no MIDI header, which must give a different error from a
    // missing file.
    std::ofstream(path, std::ios::binary) << "not a tune";
    open.lpstrElementName = path.c_str();
    EXPECT_EQ(
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
        MCIERR_INVALID_FILE);
    open.lpstrDeviceType = "waveaudio";
    EXPECT_NE(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)), 0u);
    EXPECT_EQ(midiOutGetNumDevs(), 1u);
}

} // namespace
