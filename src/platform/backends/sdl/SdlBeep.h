// Beeps on SDL: a short tone through SDL audio, or the terminal bell when no audio device opens.
#pragma once

#include <cstdint>

class KSdlBeeper {
public:
    // The tone of MessageBeep: a short note, whatever the kind of beep asked for.
    static constexpr uint32_t kMessageFrequency = 800;
    static constexpr uint32_t kMessageDurationMs = 150;

    KSdlBeeper() = default;
    ~KSdlBeeper();
    KSdlBeeper(const KSdlBeeper&) = delete;
    KSdlBeeper& operator=(const KSdlBeeper&) = delete;

    // Queues a tone of the frequency (37 to 32767 Hz, as Beep takes) for the duration (at most 5 s); false
    // when no audio device could be opened and the terminal bell rang instead.
    bool Sound(uint32_t frequency, uint32_t durationMs);
    // The tone's bytes still waiting to be played.
    uint32_t QueuedBytes() const;

private:
    bool Open();

    uint32_t device_ = 0;
    bool tried_ = false;
};
