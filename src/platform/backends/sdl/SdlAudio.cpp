/*
 * Plays 16-bit stereo frames by pushing them into the queue of an SDL audio device. Open comes
 * first; without a device Queue drops its frames and QueuedFrames answers 0.
 */
#include "platform/backends/sdl/SdlAudio.h"

#include <SDL.h>

#include <cstdio>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr size_t kFrameBytes = kChannels * sizeof(int16_t);

} // namespace

KSdlAudioOutput::~KSdlAudioOutput() {
    if (m_Device != 0) {
        // Open keeps the subsystem only together with a device, so the two are given back
        // together, the device first.
        SDL_CloseAudioDevice(m_Device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool KSdlAudioOutput::Open() {
    if (m_Tried)
        return m_Device != 0;
    m_Tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = kRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = kChannels;
        wanted.samples = 1024;
        SDL_AudioSpec got{};
        m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
        if (m_Device == 0)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (m_Device == 0) {
        std::fprintf(stderr, "qrvplayer: no audio output device (%s); sounds play silently\n",
                     SDL_GetError());
        return false;
    }
    // SDL opens a device paused; without this call the queue would never drain.
    SDL_PauseAudioDevice(m_Device, 0);
    return true;
}

void KSdlAudioOutput::Queue(const int16_t* stereo, size_t frames) {
    if (m_Device != 0 && frames > 0)
        SDL_QueueAudio(m_Device, stereo, static_cast<Uint32>(frames * kFrameBytes));
}

size_t KSdlAudioOutput::QueuedFrames() const {
    // SDL counts bytes: 4096 queued bytes are 1024 frames of 4.
    return m_Device != 0 ? SDL_GetQueuedAudioSize(m_Device) / kFrameBytes : 0;
}
