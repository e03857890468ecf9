#include "platform/mm/AudioMix.h"

#include "platform/winsys/EventLog.h"
#include "platform/winsys/WinSysState.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

void ResetWaveOutDevices();
void ResetMciDevices();

namespace {

// Ten minutes of stereo frames; a longer run records its first ten minutes.
constexpr uint64_t kMaxRecordedFrames = uint64_t(kMixRate) * 600;

struct KMixState {
    std::array<DWORD, kMixLineCount * 2> levels{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::map<uint64_t, KMixRenderer> renderers;
    uint64_t nextRendererId = 1;
    bool recording = false;
    std::vector<int32_t> mix; // interleaved sums, clipped only when read
    std::string recordPath;
    bool configured = false;
    KWaveCall failingCall = KWaveCall::None;
};

KMixState& Mix() {
    static KMixState state;
    return state;
}

void WriteLittleEndian(std::FILE* file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

} // namespace

DWORD MixNow() {
    KWinSys* sys = WinSysIfStarted();
    return sys ? sys->backend->Now() : 0;
}

void SetMixLineLevel(KMixLine line, DWORD left, DWORD right) {
    RenderMixUpTo(MixNow());
    KMixState& state = Mix();
    const int index = static_cast<int>(line) * 2;
    state.levels[index] = std::min<DWORD>(left, 0xFFFF);
    state.levels[index + 1] = std::min<DWORD>(right, 0xFFFF);
}

void GetMixLineLevel(KMixLine line, DWORD& left, DWORD& right) {
    const int index = static_cast<int>(line) * 2;
    left = Mix().levels[index];
    right = Mix().levels[index + 1];
}

uint64_t MixFrameAtClock(DWORD clock) {
    KWinSys* sys = WinSysIfStarted();
    const DWORD sinceStart = sys ? clock - sys->runStart : clock;
    return uint64_t(sinceStart) * kMixRate / 1000;
}

bool IsMixRecording() {
    return Mix().recording;
}

void AddToMix(KMixLine line, uint64_t frame, const int16_t* stereo, size_t frames) {
    KMixState& state = Mix();
    if (!state.recording || frame >= kMaxRecordedFrames)
        return;
    frames = static_cast<size_t>(std::min<uint64_t>(frames, kMaxRecordedFrames - frame));
    const size_t end = static_cast<size_t>((frame + frames) * kMixChannels);
    if (state.mix.size() < end)
        state.mix.resize(end, 0);
    const int index = static_cast<int>(line) * 2;
    const int64_t gain[2] = {state.levels[index], state.levels[index + 1]};
    int32_t* out = state.mix.data() + frame * kMixChannels;
    for (size_t i = 0; i < frames * kMixChannels; ++i) {
        const int64_t level = gain[i & 1];
        // Full level passes a sample through unchanged.
        out[i] += static_cast<int32_t>(level == 0xFFFF ? stereo[i] : stereo[i] * level / 0xFFFF);
    }
}

uint64_t AddMixRenderer(KMixRenderer renderer) {
    KMixState& state = Mix();
    const uint64_t id = state.nextRendererId++;
    state.renderers.emplace(id, std::move(renderer));
    return id;
}

void RemoveMixRenderer(uint64_t id) {
    Mix().renderers.erase(id);
}

void RenderMixUpTo(DWORD clock) {
    if (!Mix().recording)
        return;
    for (auto& [id, renderer] : Mix().renderers)
        renderer(clock);
}

void StartMixRecording() {
    Mix().recording = true;
    Mix().mix.clear();
}

std::vector<int16_t> RecordedMix() {
    const std::vector<int32_t>& sums = Mix().mix;
    std::vector<int16_t> samples(sums.size());
    std::transform(sums.begin(), sums.end(), samples.begin(),
                   [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); });
    return samples;
}

bool WriteRecordedMix(const std::string& path) {
    RenderMixUpTo(MixNow());
    const std::vector<int16_t> samples = RecordedMix();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    WriteLittleEndian(file, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    WriteLittleEndian(file, 16, 4);
    WriteLittleEndian(file, 1, 2);
    WriteLittleEndian(file, kMixChannels, 2);
    WriteLittleEndian(file, kMixRate, 4);
    WriteLittleEndian(file, kMixRate * kMixChannels * 2, 4);
    WriteLittleEndian(file, kMixChannels * 2, 2);
    WriteLittleEndian(file, 16, 2);
    std::fwrite("data", 1, 4, file);
    WriteLittleEndian(file, dataBytes, 4);
    for (int16_t sample : samples)
        WriteLittleEndian(file, static_cast<uint16_t>(sample), 2);
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

void ConfigureAudioFromEnvironment() {
    KMixState& state = Mix();
    if (state.configured)
        return;
    state.configured = true;
    const char* path = std::getenv("QRV_AUDIO");
    if (!path || !*path)
        return;
    state.recordPath = path;
    StartMixRecording();
    std::atexit([] {
        if (!WriteRecordedMix(Mix().recordPath))
            std::fprintf(stderr, "qrvplayer: QRV_AUDIO: cannot write \"%s\"\n", Mix().recordPath.c_str());
    });
}

void ResetAudioForTesting() {
    ResetWaveOutDevices();
    ResetMciDevices();
    KMixState& state = Mix();
    const bool configured = state.configured;
    const std::string path = state.recordPath;
    state = KMixState();
    state.configured = configured;
    state.recordPath = path;
}

void SetWaveOutFailureForTesting(KWaveCall call) {
    Mix().failingCall = call;
}

bool WaveCallFails(KWaveCall call) {
    return call != KWaveCall::None && Mix().failingCall == call;
}
