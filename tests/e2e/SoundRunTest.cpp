// Sound objects in whole runs: a wave that starts with its page, fades in, ends on its own and fires its
// synchronization event; a fade-out stop; pages that stop sounds on entry; the recorded mix.
#include "e2e/SoundRunFixture.h"

namespace {

using e2e::ColouredPage;
using e2e::kAutoStart;
using e2e::kGreen;
using e2e::kRed;
using e2e::kSyncEnded;
using e2e::kWaveObject;
using e2e::PageCode;
using e2e::Pcm16;
using e2e::SoundRunTest;

// Page 1's wave is the only thing that can turn the page: its sync event goes to page 2, and the
// beep PlayPages adds there marks the moment. The time from wave_open to that beep is therefore
// the wave's length as the player kept it, 22050 frames at 22050 Hz or 1000 ms, with 50 ms allowed
// for ticks.
TEST_F(SoundRunTest, AWaveThatEndsByItselfFiresItsSyncEventAtItsLength) {
    WriteWave("chime.wav", 22050, 1, 22050); // one second
    qrvbuild::SoundObjectFields wave;
    wave.flags = kAutoStart;
    wave.resource.path = "chime.wav";
    wave.events = {qrvbuild::OnSyncNotice(kSyncEnded, kWaveObject, {e2e::Goto(PageCode(2), 0)})};
    PlayPages(PageWithWave(kRed, wave), ColouredPage(2, kGreen), "3000 end\n");
    const std::vector<long> opened = e2e::TimesOf(m_Run, "wave_open");
    const std::vector<long> turned = e2e::TimesOf(m_Run, "beep");
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_GE(turned[0] - opened[0], 1000);
    EXPECT_LE(turned[0] - opened[0], 1050);
    // One close in the whole run: neither the page change nor the shutdown closes the device a
    // second time.
    EXPECT_EQ(e2e::TimesOf(m_Run, "wave_close").size(), 1u);
}

TEST_F(SoundRunTest, AFadeInRampsTheWaveLineInStepsAndAFadeOutStopsAtLengthMinusFade) {
    WriteWave("chime.wav", 22050, 1, 22050 * 5); // five seconds
    qrvbuild::SoundObjectFields wave;
    wave.flags = kAutoStart;
    wave.volume = 80;
    wave.fadeIn = 2000;
    wave.fadeOut = 1000;
    wave.resource.path = "chime.wav";
    PlayPages(PageWithWave(kRed, wave), ColouredPage(2, kGreen), "7000 end\n");
    // at(0) throws when the wave never opened, which fails the test instead of reading past an
    // empty vector.
    const long start = e2e::TimesOf(m_Run, "wave_open").at(0);
    const std::vector<std::pair<long, long>> levels = WaveLevels();
    ASSERT_FALSE(levels.empty());
    // Silent at the start, 80 % of full level once the fade-in is over.
    auto first = std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l.first >= start; });
    ASSERT_NE(first, levels.end());
    EXPECT_EQ(first->second, 0);
    auto reached =
        std::find_if(levels.begin(), levels.end(), [](const auto& l) { return l.second == 52428; });
    // The level sought is 80 % of 0xFFFF: 65535 * 80 / 100 = 52428. The match is exact, so a ramp
    // that stops a step short of its target fails here.
    ASSERT_NE(reached, levels.end());
    EXPECT_GE(reached->first - start, 2000);
    EXPECT_LE(reached->first - start, 2150);
    // Halfway through the fade-in the level is about half of 80 %.
    auto halfway =
        std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l.first >= start + 1000; });
    ASSERT_NE(halfway, levels.end());
    // 40 % of 0xFFFF is 26214, and the tolerance of 3276 leaves room for the ramp's steps.
    EXPECT_NEAR(halfway->second, 40 * 0xFFFF / 100, 0xFFFF / 20);
    // The fade-out stop comes at 4000 ms, ramps to 0 and closes the device at 5000 ms.
    auto fading = std::find_if(reached, levels.end(), [](const auto& l) { return l.second < 52428; });
    // The search begins at the line that reached 52428, because the lower levels of the fade-in
    // would match too. The expected time is the length less the fade-out, 5000 - 1000 = 4000 ms.
    ASSERT_NE(fading, levels.end());
    EXPECT_NEAR(fading->first - start, 4000, 120);
    const long closed = e2e::TimesOf(m_Run, "wave_close").at(0);
    EXPECT_NEAR(closed - start, 5000, 120);
}

// One pass of 11025 frames lasts 500 ms and the script runs to 4000 ms, so a close near 1500 ms
// fits neither a single pass nor the end of the run, only the page change.
TEST_F(SoundRunTest, APageWhoseSoundStopFlagsNameTheWaveStopsALoopingWave) {
    WriteWave("loop.wav", 22050, 1, 11025);
    qrvbuild::SoundObjectFields wave;
    wave.flags = kAutoStart;
    wave.loops = -1;
    wave.resource.path = "loop.wav";
    e2e::Page first = PageWithWave(kRed, wave);
    first.behaviour.events.push_back(e2e::Event({e2e::Goto(PageCode(2), 1500)}));
    e2e::Page second = ColouredPage(2, kGreen);
    // The flags belong to the page being entered; the page that started the wave says nothing
    // about stopping it.
    second.soundStopFlags = 5;
    PlayPages(first, second, "4000 end\n");
    const std::vector<long> closed = e2e::TimesOf(m_Run, "wave_close");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_NEAR(closed[0] - e2e::TimesOf(m_Run, "wave_open").at(0), 1500, 60);
}

// The wave already has the rate and channels of the mix and sets no volume or fade, since
// resampling or scaling would change the samples and the byte search would find nothing.
TEST_F(SoundRunTest, TheRecordedMixHoldsAWaveAtTheMixFormatBitExact) {
    WriteWave("exact.wav", 44100, 2, 4410);
    qrvbuild::SoundObjectFields wave;
    wave.flags = kAutoStart;
    wave.resource.path = "exact.wav";
    const std::string mixPath = ShotPath("mix.wav");
    PlayPages(PageWithWave(kRed, wave), ColouredPage(2, kGreen), "1000 end\n", {"QRV_AUDIO=" + mixPath});
    std::ifstream in(mixPath, std::ios::binary);
    const std::vector<uint8_t> mix((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This guards the iterator arithmetic below, which skips a 44-byte WAV header.
    ASSERT_GT(mix.size(), 44u);
    EXPECT_EQ(std::string(mix.begin(), mix.begin() + 4), "RIFF");
    const std::vector<uint8_t> expected = Pcm16(4410, 2);
    auto found = std::search(mix.begin() + 44, mix.end(), expected.begin(), expected.end());
    EXPECT_NE(found, mix.end());
    // A 16-bit stereo frame takes 4 bytes, so a match at another offset would have its channels or
    // bytes swapped.
    EXPECT_EQ((found - mix.begin() - 44) % 4, 0);
}

TEST_F(SoundRunTest, AMidiFilePlayedTwiceFiresItsSyncEventAfterBothPasses) {
    // Two quarter notes at 120 a minute and the end a quarter later: one second.
    const std::vector<uint8_t> tune = {'M',  'T',  'h',  'd',  0,   0,   0,    6,    0,    0,    0,    1,
                                       0x01, 0xE0, 'M',  'T',  'r', 'k', 0,    0,    0,    13,   0x00, 0x90,
                                       60,   100,  0x83, 0x60, 62,  100, 0x83, 0x60, 0xFF, 0x2F, 0x00};
    // The track sets no tempo, so the MIDI default of 120 quarters a minute holds. The division
    // 0x01E0 is 480 ticks a quarter and each delta 0x83 0x60 is 3 * 128 + 96 = 480 ticks.
    std::ofstream(ShotPath("tune.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(tune.data()), static_cast<std::streamsize>(tune.size()));
    qrvbuild::SoundObjectFields midi;
    midi.flags = kAutoStart;
    // This counts the repeats after the first pass: 1 gives two passes, 2000 ms in all.
    midi.loops = 1;
    midi.resource = {"tune.mid", 1, 8};
    midi.events = {
        qrvbuild::OnSyncNotice(kSyncEnded, qrvbuild::CodeValue{2, 1, 1}, {e2e::Goto(PageCode(2), 0)})};
    e2e::Page first = ColouredPage(1, kRed);
    // PageWithWave adds only the wave kind, so the MIDI object is added by hand; the lambda keeps
    // its own copy of the fields.
    first.objects = [midi](qrvbuild::FolderBuilder& folder) {
        qrvbuild::AddSoundObject(folder, qrvbuild::kMidiKind, 1, midi);
    };
    PlayPages(first, ColouredPage(2, kGreen), "4000 end\n");
    const std::vector<long> notices = e2e::TimesOf(m_Run, "mci_notify");
    ASSERT_GE(notices.size(), 2u);
    const std::vector<long> turned = e2e::TimesOf(m_Run, "beep");
    ASSERT_EQ(turned.size(), 1u);
    // A beep near 1000 ms would mean that the event fired after the first pass.
    EXPECT_NEAR(turned[0], 2000, 120);
}

} // namespace
