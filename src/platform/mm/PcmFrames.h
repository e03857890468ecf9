// One frame of integer PCM as the mix hears it: the first two channels (a mono frame on both sides),
// each sample taken to 16 bits.
#pragma once

#include "platform/WinMM.h"

#include <cstdint>

inline int16_t PcmSampleTo16(const uint8_t* sample, WORD bits) {
    switch (bits) {
    case 8:
        return static_cast<int16_t>((sample[0] - 128) * 256);
    case 16:
        return static_cast<int16_t>(sample[0] | (sample[1] << 8));
    case 24:
        return static_cast<int16_t>(sample[1] | (sample[2] << 8));
    default:
        return static_cast<int16_t>(sample[2] | (sample[3] << 8));
    }
}

inline void PcmFrameToStereo(const WAVEFORMATEX& format, const uint8_t* frame, int16_t& left,
                             int16_t& right) {
    const WORD bytes = format.wBitsPerSample / 8;
    left = PcmSampleTo16(frame, format.wBitsPerSample);
    right = format.nChannels > 1 ? PcmSampleTo16(frame + bytes, format.wBitsPerSample) : left;
}
