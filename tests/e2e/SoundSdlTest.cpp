// A wave on the SDL backend: heard through the audio device (or, with none, played into nothing), it
// still ends on time and fires its synchronization event. Needs a display (run under Xvfb).
#include "e2e/SoundRunFixture.h"

#include <algorithm>

namespace {

using e2e::ColouredPage;
using e2e::kAutoStart;
using e2e::kGreen;
using e2e::kRed;
using e2e::kSyncEnded;
using e2e::kWaveObject;
using e2e::PageCode;
using e2e::Pcm16;

class SoundSdlTest : public e2e::SoundRunTest {
protected:
    // A one-second wave whose end turns to page 2, which ends the run at once (no beep marks it: a beep
    // would open an audio device of its own).
    void PlayOneSecondWave(const std::vector<std::string>& environment) {
        WriteWave("chime.wav", 22050, 1, 22050);
        qrvbuild::SoundObjectFields wave;
        wave.flags = kAutoStart;
        wave.resource.path = "chime.wav";
        wave.events = {qrvbuild::OnSyncNotice(kSyncEnded, kWaveObject, {e2e::Goto(PageCode(2), 0)})};
        e2e::Page second = ColouredPage(2, kGreen);
        second.behaviour.events.push_back(e2e::Event({e2e::Exit(0)}));
        e2e::Publication publication;
        publication.chapters = {{1, false, "Sound", {PageWithWave(kRed, wave), second}}};
        ASSERT_TRUE(publication.Write(ShotPath("publication.qrv")));
        std::vector<std::string> variables = {"QRV_BACKEND=sdl"};
        variables.insert(variables.end(), environment.begin(), environment.end());
        m_Run =
            RunPlayer({ShotPath("publication.qrv")}, "", m_Directory.string(), QRV_PLAYER_BINARY, variables);
        ASSERT_EQ(m_Run.exitStatus, 0) << m_Run.standardError;
    }
    void ExpectTheEndFiredAtTheWavesLength() {
        const std::vector<long> opened = e2e::TimesOf(m_Run, "wave_open");
        const std::vector<long> quit = e2e::TimesOf(m_Run, "quit");
        ASSERT_EQ(opened.size(), 1u) << m_Run.standardError;
        ASSERT_EQ(quit.size(), 1u) << m_Run.standardError;
        // The real clock: on time, give or take a busy machine.
        EXPECT_GE(quit[0] - opened[0], 1000);
        EXPECT_LE(quit[0] - opened[0], 1600);
    }
};

TEST_F(SoundSdlTest, AWaveReachesTheDeviceAndTheRecordingAndEndsOnTime) {
    // SDL's disk driver plays into a file at the pace of a real device.
    const std::string devicePath = ShotPath("device.raw");
    const std::string mixPath = ShotPath("mix.wav");
    PlayOneSecondWave({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + devicePath, "QRV_AUDIO=" + mixPath});
    ExpectTheEndFiredAtTheWavesLength();
    EXPECT_EQ(m_Run.standardError.find("no audio output device"), std::string::npos) << m_Run.standardError;
    // Both hear the wave as 44100 Hz stereo: each 22050 Hz sample held for two frames on both sides. The
    // recording holds the wave from its start; a real-time device may drop a block while the machine is
    // too busy to keep its queue short, so it must hold one of several stretches.
    const std::vector<uint8_t> mono = Pcm16(22050, 1);
    auto heardAsMixed = [&mono](size_t firstSample) {
        std::vector<uint8_t> stretch;
        for (size_t i = 2 * firstSample; i + 1 < 2 * (firstSample + 1000); i += 2)
            for (int copy = 0; copy < 4; ++copy)
                stretch.insert(stretch.end(), mono.begin() + i, mono.begin() + i + 2);
        return stretch;
    };
    auto holds = [](const std::string& path, const std::vector<uint8_t>& stretch) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> heard((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        auto found = std::search(heard.begin(), heard.end(), stretch.begin(), stretch.end());
        return found != heard.end() && (found - heard.begin()) % 2 == 0;
    };
    EXPECT_TRUE(holds(mixPath, heardAsMixed(0))) << mixPath;
    bool deviceHeard = false;
    for (size_t first : {0u, 5000u, 10000u, 15000u, 20000u})
        deviceHeard = deviceHeard || holds(devicePath, heardAsMixed(first));
    EXPECT_TRUE(deviceHeard) << devicePath;
}

TEST_F(SoundSdlTest, WithoutAnAudioDeviceTheWaveStillEndsOnTimeAfterOneWarning) {
    PlayOneSecondWave({"SDL_AUDIODRIVER=no-such-driver"});
    ExpectTheEndFiredAtTheWavesLength();
    const std::string& errors = m_Run.standardError;
    const std::string warning = "qrvplayer: no audio output device";
    const size_t at = errors.find(warning);
    ASSERT_NE(at, std::string::npos) << errors;
    EXPECT_EQ(errors.find(warning, at + warning.size()), std::string::npos) << errors;
}

} // namespace
