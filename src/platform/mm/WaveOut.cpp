// Wave-out devices over the mix. A device plays its queue back to back on the backend's clock: a buffer
// written to an idle device starts at once, one written while others play starts where they end. Each
// buffer's end is a clock event that marks its header done and posts MM_WOM_DONE, in write order.
#include "platform/WinMM.h"
#include "platform/WinUser.h"
#include "platform/mm/AudioDecoder.h"
#include "platform/mm/AudioMix.h"
#include "platform/mm/PcmFrames.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WindowSystem.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

struct KQueuedBuffer {
    LPWAVEHDR header;
    std::vector<uint8_t> bytes;
    uint64_t runOffset; // where its bytes begin in the current run
    uint64_t eventId;
};

struct KWaveDevice {
    WAVEFORMATEX format{}; // what plays: the caller's PCM, or what the decoder makes of a compressed format
    WAVEFORMATEX given{};  // the caller's format
    std::unique_ptr<KAudioDecoder> decoder;
    HWND window;
    std::deque<KQueuedBuffer> queue;
    DWORD runStart = 0;          // clock time the current run of back-to-back buffers began
    uint64_t runBytes = 0;       // bytes written into the current run
    uint64_t bytesBeforeRun = 0; // bytes played since the open or reset, before the current run
    uint64_t runFramesMixed = 0; // mix frames of the current run already rendered
    uint64_t runMixFrame = 0;    // the mix frame of the run's start
    uint64_t rendererId = 0;
};

struct KWaveTable {
    std::map<uint32_t, std::unique_ptr<KWaveDevice>> devices;
    uint32_t nextId = 1;
};

KWaveTable& Table() {
    static KWaveTable table;
    return table;
}

KWaveDevice* Find(HWAVEOUT handle) {
    auto found = Table().devices.find(handle.id);
    return found == Table().devices.end() ? nullptr : found->second.get();
}

// The clock time at which `bytes` of the run have played (rounded up, so a buffer is never done early).
DWORD RunTimeOfBytes(const KWaveDevice& device, uint64_t bytes) {
    const uint64_t rate = device.format.nAvgBytesPerSec;
    return device.runStart + static_cast<DWORD>((bytes * 1000 + rate - 1) / rate);
}

uint64_t RunBytesPlayedAt(const KWaveDevice& device, DWORD now) {
    const uint64_t elapsed = TimeBefore(now, device.runStart) ? 0 : now - device.runStart;
    return std::min<uint64_t>(device.runBytes, elapsed * device.format.nAvgBytesPerSec / 1000);
}

// Renders the run's frames that are due by `upTo` into the mix.
void RenderDevice(KWaveDevice& device, DWORD upTo) {
    if (!IsMixRendering() || device.queue.empty())
        return;
    const WAVEFORMATEX& f = device.format;
    const uint64_t elapsed = TimeBefore(upTo, device.runStart) ? 0 : upTo - device.runStart;
    uint64_t target = elapsed * kMixRate / 1000;
    const uint64_t sourceFrames = device.runBytes / f.nBlockAlign;
    // A mix frame needs the source frame it falls on.
    target = std::min<uint64_t>(target, (sourceFrames * kMixRate + f.nSamplesPerSec - 1) / f.nSamplesPerSec);
    std::vector<int16_t> stereo;
    size_t buffer = 0;
    const uint64_t first = device.runFramesMixed;
    for (uint64_t frame = first; frame < target; ++frame) {
        const uint64_t sourceFrame = frame * f.nSamplesPerSec / kMixRate;
        if (sourceFrame >= sourceFrames)
            break;
        const uint64_t byte = sourceFrame * f.nBlockAlign;
        while (buffer < device.queue.size() &&
               byte >= device.queue[buffer].runOffset + device.queue[buffer].bytes.size())
            ++buffer;
        if (buffer == device.queue.size())
            break;
        const KQueuedBuffer& held = device.queue[buffer];
        if (byte < held.runOffset)
            break;
        int16_t left = 0;
        int16_t right = 0;
        PcmFrameToStereo(f, held.bytes.data() + (byte - held.runOffset), left, right);
        stereo.push_back(left);
        stereo.push_back(right);
    }
    AddToMix(KMixLine::Wave, device.runMixFrame + first, stereo.data(), stereo.size() / 2);
    device.runFramesMixed = first + stereo.size() / 2;
}

void FinishFront(uint32_t id) {
    KWaveDevice* device = Find(HWAVEOUT(id));
    if (!device || device->queue.empty())
        return;
    KQueuedBuffer& front = device->queue.front();
    RenderDevice(*device, RunTimeOfBytes(*device, front.runOffset + front.bytes.size()));
    LPWAVEHDR header = front.header;
    const size_t bytes = front.bytes.size();
    device->queue.pop_front();
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (device->queue.empty()) {
        device->bytesBeforeRun += device->runBytes;
        device->runBytes = 0;
    }
    LogEvent(KLogRecord("wave_done").Int("device", id).Int("bytes", static_cast<int64_t>(bytes)));
    if (device->window)
        PostMessageA(device->window, MM_WOM_DONE, id, reinterpret_cast<LPARAM>(header));
}

MMRESULT Failing(KWaveCall call) {
    return WaveCallFails(call) ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

} // namespace

void ResetWaveOutDevices() {
    for (auto& [id, device] : Table().devices)
        for (const KQueuedBuffer& buffer : device->queue)
            CancelClockEvent(buffer.eventId);
    Table().devices.clear();
}

UINT waveOutGetNumDevs() {
    return 1;
}

MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, WAVEOUTCAPSA* caps, UINT size) {
    if (deviceId != 0 && deviceId != WAVE_MAPPER && deviceId != UINT_PTR(-1))
        return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(WAVEOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    std::memset(caps, 0, sizeof(WAVEOUTCAPSA));
    std::strncpy(caps->szPname, "Wave Out", MAXPNAMELEN - 1);
    caps->dwFormats = 0xFFF;
    caps->wChannels = 2;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR,
                     DWORD flags) {
    PrepareMix();
    if (deviceId != 0 && deviceId != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    if (!format || !out)
        return MMSYSERR_INVALPARAM;
    if ((flags & 0x00070000u) != CALLBACK_WINDOW && (flags & 0x00070000u) != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    auto device = std::make_unique<KWaveDevice>();
    std::memcpy(&device->given, format, sizeof(WAVEFORMATEX));
    if (IsIntegerPcmFormat(*format)) {
        device->format = device->given;
    } else {
        // The mapper decodes a compressed format to 16-bit PCM of its rate and channels.
        device->format = MakePcmFormat(format->nSamplesPerSec, 16, format->nChannels);
        device->decoder = KAudioDecoder::Create(format, device->format);
        if (!device->decoder)
            return WAVERR_BADFORMAT;
    }
    if (const MMRESULT failure = Failing(KWaveCall::Open))
        return failure;
    if ((flags & CALLBACK_WINDOW) != 0)
        device->window = HWND(static_cast<uint32_t>(callback));
    const uint32_t id = Table().nextId++;
    KWaveDevice* raw = device.get();
    device->rendererId = AddMixRenderer([raw](DWORD upTo) { RenderDevice(*raw, upTo); });
    Table().devices.emplace(id, std::move(device));
    *out = HWAVEOUT(id);
    LogEvent(KLogRecord("wave_open")
                 .Int("device", id)
                 .Int("rate", format->nSamplesPerSec)
                 .Int("channels", format->nChannels)
                 .Int("bits", format->wBitsPerSample));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    if (!Find(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength))
        return MMSYSERR_INVALPARAM;
    if (const MMRESULT failure = Failing(KWaveCall::Prepare))
        return failure;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    if (!Find(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (const MMRESULT failure = Failing(KWaveCall::Unprepare))
        return failure;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    KWaveDevice* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (const MMRESULT failure = Failing(KWaveCall::Write))
        return failure;
    const DWORD now = MixNow();
    if (device->queue.empty()) {
        // An idle device starts a new run now.
        device->runStart = now;
        device->runBytes = 0;
        device->runFramesMixed = 0;
        device->runMixFrame = MixFrameAtClock(now);
    }
    const auto* data = reinterpret_cast<const uint8_t*>(header->lpData);
    std::vector<uint8_t> bytes;
    if (device->decoder) {
        // Bytes that cannot be decoded give no sound; a part block waits for the next buffer.
        device->decoder->Decode(data, header->dwBufferLength, bytes);
    } else {
        // Whole blocks only: a trailing part block is never heard.
        bytes.assign(data,
                     data + header->dwBufferLength - header->dwBufferLength % device->format.nBlockAlign);
    }
    const uint64_t length = bytes.size();
    KQueuedBuffer buffer{header, std::move(bytes), device->runBytes, 0};
    device->runBytes += length;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    const uint32_t id = handle.id;
    buffer.eventId = ScheduleClockEvent(RunTimeOfBytes(*device, device->runBytes), [id] { FinishFront(id); });
    device->queue.push_back(std::move(buffer));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
    KWaveDevice* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT failure = Failing(KWaveCall::Reset))
        return failure;
    RenderDevice(*device, MixNow());
    while (!device->queue.empty()) {
        KQueuedBuffer& front = device->queue.front();
        CancelClockEvent(front.eventId);
        front.header->dwFlags = (front.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        if (device->window)
            PostMessageA(device->window, MM_WOM_DONE, handle.id, reinterpret_cast<LPARAM>(front.header));
        device->queue.pop_front();
    }
    device->runBytes = 0;
    device->bytesBeforeRun = 0;
    if (device->decoder)
        device->decoder->Reset();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
    KWaveDevice* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!device->queue.empty())
        return WAVERR_STILLPLAYING;
    RemoveMixRenderer(device->rendererId);
    Table().devices.erase(handle.id);
    LogEvent(KLogRecord("wave_close").Int("device", handle.id));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT size) {
    KWaveDevice* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    const uint64_t bytes = device->bytesBeforeRun + RunBytesPlayedAt(*device, MixNow());
    const WAVEFORMATEX& f = device->format;
    switch (time->wType) {
    case TIME_SAMPLES:
        time->u.sample = static_cast<DWORD>(bytes / f.nBlockAlign);
        break;
    case TIME_MS:
        time->u.ms = static_cast<DWORD>(bytes * 1000 / f.nAvgBytesPerSec);
        break;
    default:
        // Any other kind is answered in bytes (of the caller's format), as devices do.
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(
            device->decoder ? bytes * device->given.nAvgBytesPerSec / f.nAvgBytesPerSec : bytes);
        break;
    }
    return MMSYSERR_NOERROR;
}
