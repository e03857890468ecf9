/*
 * Drives the wave-out device on the harness clock and checks what a program sees of it: header
 * flags, done messages, positions, refusals and the mixed sound. A test opens the device with the
 * fixture's window as callback, prepares and writes headers, advances the clock and then drains
 * the message queue, without which done messages would not yet be in the list the fixture reads.
 * Expected times come from the length of the sound in each buffer. The mix tests also turn the
 * clock time of a write into a frame number, to find the buffer's first sample in the recording.
 */
#include "../winsys/WinsysFixture.h"
#include "platform/WinMM.h"
#include "platform/mm/AudioDecoder.h"
#include "platform/mm/AudioMix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class WaveOutTest : public WinsysTest {
protected:
    HWND window;
    void SetUp() override {
        WinsysTest::SetUp();
        window = CreateWindowExA(0, "Test", "", 0, 0, 0, 0, 0, HWND(), HMENU(), HINSTANCE(), nullptr);
    }
    // The window's id goes in as the callback, so each finished buffer is reported to it as
    // MM_WOM_DONE. If the open fails, the handle returned has no meaning, and the failure is only
    // recorded.
    HWAVEOUT Open(const WAVEFORMATEX& format) {
        HWAVEOUT device;
        EXPECT_EQ(
            waveOutOpen(&device, WAVE_MAPPER, &format, static_cast<DWORD_PTR>(window.id), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
        return device;
    }
    // The header points into the vector's own storage, so the vector must neither grow nor go away
    // while the header is in use. The caller's copy is the one to prepare and write, as its
    // address is what the done message carries.
    static WAVEHDR Header(std::vector<char>& bytes) {
        WAVEHDR header{};
        header.lpData = bytes.data();
        header.dwBufferLength = static_cast<DWORD>(bytes.size());
        return header;
    }
    // Reads the fixture's list without clearing it, so the result grows through a test: after a
    // second buffer ends it holds both headers, in the order they finished.
    std::vector<LPARAM> DoneHeaders() {
        std::vector<LPARAM> done;
        for (const KSeenMessage& m : seen)
            if (m.message == MM_WOM_DONE)
                done.push_back(m.lParam);
        return done;
    }
};

TEST_F(WaveOutTest, BuffersFinishOnTheClockInWriteOrderWithTheirFlags) {
    // 1000 bytes a second: a 500-byte buffer plays for 500 ms.
    HWAVEOUT device = Open(MakePcmFormat(1000, 8, 1));
    // 500 ms and 250 ms of sound, so the second buffer ends 750 ms after the start.
    std::vector<char> a(500, 0), b(250, 0);
    WAVEHDR first = Header(a), second = Header(b);
    first.dwFlags = WHDR_DONE;
    ASSERT_EQ(waveOutPrepareHeader(device, &first, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(first.dwFlags, WHDR_DONE | WHDR_PREPARED); // prepare keeps done
    ASSERT_EQ(waveOutPrepareHeader(device, &second, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Later waits are reckoned from this moment and not from the call before, so any time the
    // calls take does not add up.
    const DWORD start = harness->Now();
    ASSERT_EQ(waveOutWrite(device, &first, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &second, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(first.dwFlags & WHDR_DONE, 0u); // write clears done
    // A header still in the queue cannot be unprepared; the same call succeeds at the end, when
    // the buffer has played.
    EXPECT_EQ(waveOutUnprepareHeader(device, &first, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // The bytes were copied at write.
    std::memset(a.data(), 0x55, a.size());

    MMTIME position{};
    position.wType = TIME_MS;
    harness->Advance(start + 200 - harness->Now());
    ASSERT_EQ(waveOutGetPosition(device, &position, sizeof(MMTIME)), MMSYSERR_NOERROR);
    EXPECT_EQ(position.wType, TIME_MS);
    EXPECT_EQ(position.u.ms, 200u);

    // One millisecond short of the first buffer's end, to show that the message is not early.
    harness->Advance(start + 499 - harness->Now());
    Drain();
    EXPECT_TRUE(DoneHeaders().empty());
    harness->Advance(1);
    Drain();
    EXPECT_EQ(DoneHeaders(), std::vector<LPARAM>{reinterpret_cast<LPARAM>(&first)});
    EXPECT_NE(first.dwFlags & WHDR_DONE, 0u);
    // The second buffer follows the first without a gap: its end is 250 ms after the first one's.
    harness->Advance(250);
    Drain();
    EXPECT_EQ(DoneHeaders(),
              (std::vector<LPARAM>{reinterpret_cast<LPARAM>(&first), reinterpret_cast<LPARAM>(&second)}));

    position.wType = TIME_SAMPLES;
    waveOutGetPosition(device, &position, sizeof(MMTIME));
    // Both buffers have played, 500 + 250 samples. At one byte a sample the position in bytes is
    // the same number.
    EXPECT_EQ(position.u.sample, 750u);
    position.wType = TIME_BYTES;
    waveOutGetPosition(device, &position, sizeof(MMTIME));
    EXPECT_EQ(position.u.cb, 750u);
    EXPECT_EQ(waveOutUnprepareHeader(device, &first, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Unpreparing takes away only the prepared flag; done stays set.
    EXPECT_EQ(first.dwFlags, WHDR_DONE);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOutTest, ResetMarksEveryQueuedHeaderDoneAndRestartsThePosition) {
    HWAVEOUT device = Open(MakePcmFormat(22050, 16, 1));
    // At 2 bytes a sample and 22050 samples a second this is one second of sound, so the reset at
    // 100 ms catches it in the middle.
    std::vector<char> bytes(44100, 0);
    WAVEHDR header = Header(bytes);
    waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
    waveOutWrite(device, &header, sizeof(WAVEHDR));
    // Closing is refused while a buffer is queued, and the device stays open for the calls below.
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
    harness->Advance(100);
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    // The flags change within the reset itself, before any message is drained.
    EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    Drain();
    EXPECT_EQ(DoneHeaders().size(), 1u);
    MMTIME position{};
    position.wType = TIME_MS;
    waveOutGetPosition(device, &position, sizeof(MMTIME));
    EXPECT_EQ(position.u.ms, 0u);
    // The cancelled end never comes.
    harness->Advance(2000);
    Drain();
    // The buffer's own end would have come at 1000 ms. Still one message in all shows that the
    // reset reported it once and dropped the timed end.
    EXPECT_EQ(DoneHeaders().size(), 1u);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, FormatsTheDeviceRefuses) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
    };
    std::vector<Case> cases;
    // Each case starts from a good format and spoils one field, so a refusal can be laid to that
    // field alone.
    auto with = [](const char* what, auto change) {
        WAVEFORMATEX f = MakePcmFormat(22050, 16, 2);
        change(f);
        return Case{what, f};
    };
    cases.push_back(with("no channels", [](WAVEFORMATEX& f) { f.nChannels = 0; }));
    cases.push_back(with("rate 0", [](WAVEFORMATEX& f) { f.nSamplesPerSec = 0; }));
    cases.push_back(with("byte rate 0", [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 0; }));
    cases.push_back(with("block align 0", [](WAVEFORMATEX& f) { f.nBlockAlign = 0; }));
    cases.push_back(with("12 bits", [](WAVEFORMATEX& f) { f.wBitsPerSample = 12; }));
    cases.push_back(with("unknown tag", [](WAVEFORMATEX& f) { f.wFormatTag = 0x7777; }));
    for (const Case& c : cases) {
        HWAVEOUT device;
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &c.format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT)
            << c.what;
    }
    HWAVEOUT device;
    const WAVEFORMATEX good = MakePcmFormat(8000, 8, 1);
    SetWaveOutFailureForTesting(KWaveCall::Open);
    EXPECT_NE(waveOutOpen(&device, WAVE_MAPPER, &good, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    SetWaveOutFailureForTesting(KWaveCall::None);
    // The same format now opens, so the failure before came from the switch and not from the
    // format.
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &good, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
}

TEST_F(WaveOutTest, TheMixHearsAWaveAtItsOwnFormatBitExactAndHalvedAtHalfLevel) {
    StartMixRecording();
    HWAVEOUT device = Open(MakePcmFormat(44100, 16, 2));
    // 4410 stereo frames, 100 ms at 44100 Hz.
    std::vector<int16_t> samples(4410 * 2);
    // Values run from -30000 to 29999 and jump from one sample to the next, so a shift by one
    // sample, swapped channels or any rescaling would break the exact comparison.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i * 7919) % 60000 - 30000);
    std::vector<char> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    WAVEHDR header = Header(bytes);
    waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
    // Taken before the write, while the clock stands at the moment the buffer will start; it is
    // where the samples are looked for in the recording.
    const uint64_t startFrame = MixFrameAtClock(harness->Now());
    waveOutWrite(device, &header, sizeof(WAVEHDR));
    harness->Advance(100);
    Drain();
    std::vector<int16_t> mix = RecordedMix();
    // The recording ends exactly with the buffer, so everything from startFrame on is the wave and
    // can be compared whole.
    ASSERT_EQ(mix.size(), (startFrame + 4410) * 2);
    EXPECT_EQ(std::vector<int16_t>(mix.begin() + startFrame * 2, mix.end()), samples);

    // The wave-out line at half level on the left only.
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    ASSERT_EQ(mixerGetLineInfoA(HMIXEROBJ(), &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    MIXERCONTROLA control{};
    // Asks for the controls of the line found above by its id, with room for one.
    MIXERLINECONTROLSA controls{sizeof(controls), line.dwLineID, 0, 1, sizeof(control), &control};
    ASSERT_EQ(mixerGetLineControlsA(HMIXEROBJ(), &controls, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
    EXPECT_EQ(control.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
    MIXERCONTROLDETAILS_UNSIGNED values[2];
    // Two channels with one value each, left first. The same block reads the levels and then
    // writes them back.
    MIXERCONTROLDETAILS details{sizeof(details), control.dwControlID, 2, 0, sizeof(values[0]), values};
    ASSERT_EQ(mixerGetControlDetailsA(HMIXEROBJ(), &details, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(values[0].dwValue, 0xFFFFu); // full level at start
    // Only the left value changes; the right one goes back as it was read, at full level.
    values[0].dwValue = 0x8000;
    ASSERT_EQ(mixerSetControlDetails(HMIXEROBJ(), &details, 0), MMSYSERR_NOERROR);

    StartMixRecording();
    WAVEHDR again = Header(bytes);
    waveOutPrepareHeader(device, &again, sizeof(WAVEHDR));
    const uint64_t secondStart = MixFrameAtClock(harness->Now());
    waveOutWrite(device, &again, sizeof(WAVEHDR));
    harness->Advance(100);
    Drain();
    mix = RecordedMix();
    ASSERT_EQ(mix.size(), (secondStart + 4410) * 2);
    // The first left sample is -30000, and -30000 x 32768 / 65535 cut towards zero is -15000. The
    // right sample, -22081, must come through untouched.
    EXPECT_EQ(mix[secondStart * 2], static_cast<int16_t>(samples[0] * 0x8000 / 0xFFFF));
    EXPECT_EQ(mix[secondStart * 2 + 1], samples[1]);
}

TEST_F(WaveOutTest, ACompressedFormatPlaysForTheLengthOfItsDecodedSound) {
    // IMA ADPCM at 9000 Hz mono, 8-byte blocks of 9 samples: 100 blocks are 900 samples, 100 ms. The
    // stored byte rate is deliberately off; the decoded samples set the time.
    struct {
        // The two extra bytes must follow the format directly, because the device finds them
        // behind the address it is given; cbSize, the last field, says there are 2. They hold the
        // samples in a block, 9, low byte first. Reckoned by the stored 4055 bytes a second, the
        // 800 bytes would last about 197 ms instead of 100.
        WAVEFORMATEX format;
        uint8_t extra[2];
    } ima{{WAVE_FORMAT_IMA_ADPCM, 1, 9000, 4055, 8, 4, 2}, {9, 0}};
    StartMixRecording();
    HWAVEOUT device = Open(ima.format);
    // Four header bytes give the first sample, 0, and step index 0; the other four hold eight
    // 4-bit codes, low half first, which makes 9 samples. The first code is 7 at step 7, so the
    // second sample is 0 + 7 + 3 + 1 = 11.
    const std::vector<char> block = {0, 0, 0, 0, 0x77, 0x77, 0x00, 0x08};
    std::vector<char> bytes;
    for (int i = 0; i < 100; ++i)
        bytes.insert(bytes.end(), block.begin(), block.end());
    WAVEHDR header = Header(bytes);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    const DWORD start = harness->Now();
    const uint64_t startFrame = MixFrameAtClock(start);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    harness->Advance(start + 50 - harness->Now());
    MMTIME position{};
    position.wType = TIME_SAMPLES;
    ASSERT_EQ(waveOutGetPosition(device, &position, sizeof(MMTIME)), MMSYSERR_NOERROR);
    // Half of the 900 samples after half of the 100 ms: the position counts decoded samples at
    // 9000 Hz, not stored bytes.
    EXPECT_EQ(position.u.sample, 450u);
    harness->Advance(start + 99 - harness->Now());
    Drain();
    EXPECT_TRUE(DoneHeaders().empty());
    harness->Advance(start + 100 - harness->Now());
    Drain();
    EXPECT_EQ(DoneHeaders().size(), 1u);
    // The mix hears the decoded block: its second sample (11 by the reference steps) from mix frame 5 on.
    const std::vector<int16_t> mix = RecordedMix();
    ASSERT_GE(mix.size(), (startFrame + 4410) * 2);
    EXPECT_EQ(mix[startFrame * 2], 0);
    // A sample at 9000 Hz spans 4.9 mix frames, so the second one begins just before frame 5. The
    // margin of 3 leaves room for the way the rates are converted, and the mono sound must reach
    // both sides.
    EXPECT_NEAR(mix[(startFrame + 5) * 2], 11, 3);
    EXPECT_NEAR(mix[(startFrame + 5) * 2 + 1], 11, 3);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

} // namespace
