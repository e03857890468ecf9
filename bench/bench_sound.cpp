// A minute of a timed publication whose pages play wave, MIDI and CD sounds, on the headless backend: the
// mix only timed (the budget: under a second of wall time), and the mix recorded (reported).
#include "platform/WinBase.h"
#include "platform/mm/AudioMix.h"
#include "player/QRVPlayerApp.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"
#include "support/builder/SoundWriters.h"
#include "support/headless/Harness.h"
#include "support/player/HeadlessRun.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kDirectory = "/tmp/qrv_bench_sound";

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Three seconds of a 440 Hz tone at 44100 Hz 16-bit stereo.
std::vector<uint8_t> ToneWave() {
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100 * 3; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        samples.insert(samples.end(), {v, v});
    }
    return qrvbuild::WaveFileBytes(44100, 2, samples);
}

// Three seconds of quarter notes on a piano.
std::vector<uint8_t> Tune() {
    std::vector<qrvbuild::TuneNote> notes;
    for (uint8_t key = 60; key < 66; ++key)
        notes.push_back({key, 480});
    return qrvbuild::MidiTuneBytes(notes);
}

// Twenty pages of three seconds, each starting a sound in turn: the wave, the tune, track 1 of the disc.
std::string WritePublication() {
    std::filesystem::create_directories(kDirectory / "cd");
    WriteFile(kDirectory / "tone.wav", ToneWave());
    WriteFile(kDirectory / "tune.mid", Tune());
    WriteFile(kDirectory / "cd" / "track01.wav", ToneWave());
    qrvdemo::DemoChapter chapter{1, {}, false, "Sound", 3000};
    for (int32_t page = 1; page <= 20; ++page)
        chapter.pages.push_back(page);
    chapter.addPageObjects = [](qrvbuild::PublicationBuilder&, qrvbuild::FolderBuilder& page, size_t index) {
        qrvbuild::SoundObjectFields sound;
        sound.flags = 0x02; // starts with its page
        const int16_t kinds[] = {qrvbuild::kWaveKind, qrvbuild::kMidiKind, qrvbuild::kCDAudioKind};
        const int16_t kind = kinds[index % 3];
        if (kind == qrvbuild::kWaveKind)
            sound.resource = {"tone.wav", 1, 5};
        else if (kind == qrvbuild::kMidiKind)
            sound.resource = {"tune.mid", 1, 8};
        else
            sound.start = 1;
        qrvbuild::AddSoundObject(page, kind, 1, sound);
    };
    qrvdemo::PublicationRootFields fields;
    fields.chapters = {chapter};
    qrvbuild::PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, fields);
    const std::string path = (kDirectory / "sound.qrv").string();
    builder.WriteFile(path);
    ::setenv("QRV_DRIVES", ("D=" + (kDirectory / "cd").string() + ":cdrom").c_str(), 1);
    ReloadPathEnvironment();
    return path;
}

void PlayAMinute(benchmark::State& state, bool recorded) {
    const std::string path = WritePublication();
    for (auto _ : state)
        PlayHeadless(path, "60000 end\n", [recorded] {
            if (recorded)
                StartMixRecording();
        });
    std::filesystem::remove_all(kDirectory);
}

void BM_TimedMinuteOfSound(benchmark::State& state) {
    PlayAMinute(state, false);
}
BENCHMARK(BM_TimedMinuteOfSound)->Unit(benchmark::kMillisecond);

void BM_RecordedMinuteOfSound(benchmark::State& state) {
    PlayAMinute(state, true);
}
BENCHMARK(BM_RecordedMinuteOfSound)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
