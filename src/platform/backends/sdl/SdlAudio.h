// The mix through an SDL audio device: SDL's own thread pulls the frames the queue's thread copied in.
#pragma once

#include <cstddef>
#include <cstdint>

class KSdlAudioOutput {
public:
    KSdlAudioOutput() = default;
    ~KSdlAudioOutput();
    KSdlAudioOutput(const KSdlAudioOutput&) = delete;
    KSdlAudioOutput& operator=(const KSdlAudioOutput&) = delete;

    // Opens the device for 44100 Hz stereo 16-bit frames (SDL converts to what the device takes). Tried
    // once: a failure prints one warning, and every later call answers false.
    bool Open();
    void Queue(const int16_t* stereo, size_t frames);
    size_t QueuedFrames() const;

private:
    uint32_t m_Device = 0;
    bool m_Tried = false;
};
