/*
 * Builds each beep in full as mono 16-bit samples and hands it to SDL's audio queue, so the caller
 * does not wait while it sounds. The first beep opens the device, which stays open until
 * destruction. If that single attempt fails, this beep and later ones go to the terminal bell.
 */
#include "platform/backends/sdl/SdlBeep.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int16_t kAmplitude = 6000;
constexpr uint32_t kLongestMs = 5000;

// A square wave, which a small speaker renders loudest; the last few milliseconds fade out so the tone
// ends without a click.
std::vector<int16_t> Tone(uint32_t frequency, uint32_t durationMs) {
    const size_t count = size_t(kRate) * durationMs / 1000;
    // At most 110 samples, about 5 ms; a shorter tone fades over its whole length.
    const size_t fade = std::min<size_t>(count, kRate / 200);
    std::vector<int16_t> samples(count);
    const double period = double(kRate) / frequency;
    for (size_t i = 0; i < count; ++i) {
        const double phase = std::fmod(double(i), period) / period;
        // Over the fade the gain falls from 1 to 1/110 at the last sample.
        const double gain = i + fade >= count ? double(count - i) / double(fade) : 1.0;
        samples[i] = static_cast<int16_t>((phase < 0.5 ? kAmplitude : -kAmplitude) * gain);
    }
    return samples;
}

void RingTerminalBell() {
    // Keeps the bell character out of redirected error output.
    if (::isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

} // namespace

KSdlBeeper::~KSdlBeeper() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool KSdlBeeper::Open() {
    if (tried_)
        return device_ != 0;
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // The zeroed spec leaves the callback null, which SDL_QueueAudio requires.
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device_ == 0) {
        // Balances the init above, since the destructor quits audio only for an opened device.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused; queued tones would stay silent.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool KSdlBeeper::Sound(uint32_t frequency, uint32_t durationMs) {
    if (!Open()) {
        RingTerminalBell();
        return false;
    }
    // The lower bound also keeps Tone from dividing by a zero frequency.
    const std::vector<int16_t> tone =
        Tone(std::clamp<uint32_t>(frequency, 37, 32767), std::min(durationMs, kLongestMs));
    // A new beep takes the place of one still sounding, as repeated beeps do.
    SDL_ClearQueuedAudio(device_);
    return SDL_QueueAudio(device_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t))) == 0;
}

uint32_t KSdlBeeper::QueuedBytes() const {
    return device_ != 0 ? SDL_GetQueuedAudioSize(device_) : 0;
}
