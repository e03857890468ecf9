// The sound runs' publication: coloured pages whose first holds a sound object, played as a process.
#pragma once

#include "e2e/E2EPublication.h"

#include "support/builder/SoundWriters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace e2e {

inline constexpr uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00;
inline constexpr uint32_t kSyncEnded = 701;
inline constexpr uint8_t kAutoStart = 0x02;
inline const qrvbuild::CodeValue kWaveObject{2, 0, 1};

// Samples of a quiet saw tooth: distinct enough to be found in the mix.
inline std::vector<uint8_t> Pcm16(size_t frames, uint16_t channels) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < frames * channels; ++i) {
        const int16_t sample = static_cast<int16_t>((i * 37) % 2000 - 1000);
        bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
        bytes.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
    }
    return bytes;
}

class SoundRunTest : public PlayerTest {
protected:
    void WriteWave(const std::string& name, uint32_t rate, uint16_t channels, size_t frames) {
        const std::vector<uint8_t> file =
            qrvbuild::WaveFileBytes(rate, 16, channels, Pcm16(frames, channels));
        std::ofstream(ShotPath(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    static Page PageWithWave(uint32_t colour, const qrvbuild::SoundObjectFields& wave) {
        Page page = ColouredPage(1, colour);
        page.objects = [wave](qrvbuild::FolderBuilder& folder) {
            qrvbuild::AddSoundObject(folder, qrvbuild::kWaveKind, 1, wave);
        };
        return page;
    }
    // The second page beeps when it is entered, which marks the time of the goto.
    void PlayPages(const Page& first, Page second, const std::string& script,
                   const std::vector<std::string>& environment = {}) {
        second.behaviour.events.push_back(Event({Beep(0)}));
        Publication publication;
        publication.chapters = {{1, false, "Sound", {first, second}}};
        ASSERT_TRUE(publication.Write(ShotPath("publication.qrv")));
        m_Run = RunPlayer({ShotPath("publication.qrv")}, script, m_Directory.string(), QRV_PLAYER_BINARY,
                          environment);
        ASSERT_EQ(m_Run.exitStatus, 0) << m_Run.standardError;
    }
    // The wave-out line's left level of each mixer line, with its time.
    std::vector<std::pair<long, long>> WaveLevels() {
        std::vector<std::pair<long, long>> levels;
        const std::vector<std::string> lines = LinesOf(m_Run, "mixer");
        const std::vector<long> times = TimesOf(m_Run, "mixer");
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find("\"line\":4104") == std::string::npos)
                continue;
            const size_t at = lines[i].find("\"left\":");
            levels.emplace_back(times[i], std::stol(lines[i].substr(at + 7)));
        }
        return levels;
    }
};

} // namespace e2e
