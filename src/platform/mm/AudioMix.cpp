#include "platform/mm/AudioMix.h"

#include "platform/winsys/EventLog.h"
#include "platform/winsys/WinSysState.h"
#include "platform/winsys/WindowSystem.h"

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
// Live output: the mix is sent on every few milliseconds, and the device is kept this far behind the clock
// so that a busy moment of the program does not leave it without sound.
constexpr DWORD kLivePumpMs = 20;
constexpr uint64_t kLiveLeadFrames = kMixRate * 80 / 1000;
// More than this queued means the device stopped pulling; frames beyond it are dropped.
constexpr uint64_t kLiveMostQueuedFrames = kMixRate;

struct KMixState {
    std::array<DWORD, kMixLineCount * 2> levels{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::map<uint64_t, KMixRenderer> renderers;
    uint64_t nextRendererId = 1;
    bool recording = false;
    std::vector<int32_t> mix; // interleaved sums from frame mixBase on, clipped only when read
    uint64_t mixBase = 0;     // stays 0 while recording; live output drops what it has sent
    std::string recordPath;
    bool configured = false;
    bool outputTried = false;
    bool live = false;      // the backend plays the mix
    uint64_t liveSent = 0;  // the first mix frame not yet sent
    uint64_t pumpEvent = 0; // the clock event of the next send, 0 while none is due
    KWaveCall failingCall = KWaveCall::None;
};

KMixState& Mix() {
    static KMixState state;
    return state;
}

int16_t Clip(int32_t v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

void SchedulePump();

// Sends the mix up to now to the backend's output, then forgets what was sent unless it is recorded.
void PumpLiveMix() {
    KMixState& state = Mix();
    state.pumpEvent = 0;
    KWinSys* sys = WinSysIfStarted();
    if (!state.live || !sys)
        return;
    const DWORD now = MixNow();
    RenderMixUpTo(now);
    const uint64_t end = MixFrameAtClock(now);
    state.liveSent = std::max(state.liveSent, state.mixBase);
    KBackend& backend = *sys->backend;
    const size_t queued = backend.QueuedAudioOutputFrames();
    std::vector<int16_t> frames;
    // A device that ran dry (or is just starting) gets its lead of silence again.
    if (queued == 0)
        frames.assign(kLiveLeadFrames * kMixChannels, 0);
    for (uint64_t frame = state.liveSent; frame < end; ++frame)
        for (uint32_t c = 0; c < kMixChannels; ++c) {
            const uint64_t at = (frame - state.mixBase) * kMixChannels + c;
            frames.push_back(at < state.mix.size() ? Clip(state.mix[at]) : 0);
        }
    if (queued + frames.size() / kMixChannels <= kLiveMostQueuedFrames)
        backend.QueueAudioOutput(frames.data(), frames.size() / kMixChannels);
    state.liveSent = std::max(state.liveSent, end);
    if (!state.recording) {
        const uint64_t drop =
            std::min<uint64_t>((state.liveSent - state.mixBase) * kMixChannels, state.mix.size());
        state.mix.erase(state.mix.begin(), state.mix.begin() + static_cast<std::ptrdiff_t>(drop));
        state.mixBase = state.liveSent;
    }
    // While no device is open nothing more is sent; the next device starts the sending again.
    if (!state.renderers.empty())
        SchedulePump();
}

void SchedulePump() {
    KMixState& state = Mix();
    if (state.live && state.pumpEvent == 0 && WinSysIfStarted())
        state.pumpEvent = ScheduleClockEvent(MixNow() + kLivePumpMs, [] { PumpLiveMix(); });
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

bool IsMixRendering() {
    return Mix().recording || Mix().live;
}

void AddToMix(KMixLine line, uint64_t frame, const int16_t* stereo, size_t frames) {
    KMixState& state = Mix();
    if (!IsMixRendering() || frame >= kMaxRecordedFrames + state.mixBase)
        return;
    // Frames already sent to the output are too late to be heard.
    if (frame < state.mixBase) {
        const uint64_t late = std::min<uint64_t>(state.mixBase - frame, frames);
        stereo += late * kMixChannels;
        frames -= static_cast<size_t>(late);
        frame += late;
    }
    frames = static_cast<size_t>(std::min<uint64_t>(frames, kMaxRecordedFrames + state.mixBase - frame));
    const size_t end = static_cast<size_t>((frame - state.mixBase + frames) * kMixChannels);
    if (state.mix.size() < end)
        state.mix.resize(end, 0);
    const int index = static_cast<int>(line) * 2;
    const int64_t gain[2] = {state.levels[index], state.levels[index + 1]};
    int32_t* out = state.mix.data() + (frame - state.mixBase) * kMixChannels;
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
    SchedulePump();
    return id;
}

void RemoveMixRenderer(uint64_t id) {
    Mix().renderers.erase(id);
}

void RenderMixUpTo(DWORD clock) {
    if (!IsMixRendering())
        return;
    for (auto& [id, renderer] : Mix().renderers)
        renderer(clock);
}

void StartMixRecording() {
    Mix().recording = true;
    Mix().mix.clear();
    Mix().mixBase = 0;
}

std::vector<int16_t> RecordedMix() {
    const std::vector<int32_t>& sums = Mix().mix;
    std::vector<int16_t> samples(sums.size());
    std::transform(sums.begin(), sums.end(), samples.begin(), Clip);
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

void PrepareMix() {
    KMixState& state = Mix();
    if (!state.outputTried && WinSysIfStarted()) {
        state.outputTried = true;
        state.live = WinSysIfStarted()->backend->OpenAudioOutput();
        if (state.live)
            state.liveSent = state.mixBase = state.recording ? 0 : MixFrameAtClock(MixNow());
    }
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
    if (state.pumpEvent != 0)
        CancelClockEvent(state.pumpEvent);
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
