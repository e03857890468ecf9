// The frame source of a decoded video: frame count and period, frames decoded by index into a DIB, and an
// optional transparency mask.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>

class QRVDIB;

class KXVideoStream {
public:
    // The frame time taken when a file gives none (a rate, scale or speed of 0): 15 frames a second.
    static constexpr uint32_t kDefaultFrameTime = 66666;
    // A stored frame time in microseconds, kDefaultFrameTime when it is 0.
    static constexpr uint32_t UsableFrameTime(uint32_t microseconds)
    {
        return microseconds == 0 ? kDefaultFrameTime : microseconds;
    }

    virtual ~KXVideoStream();

    // Frees what an open took.
    virtual void Close() = 0;
    virtual bool HasVideo() const = 0;
    virtual bool HasAudio() const = 0;
    // The frame count and the time of one frame in microseconds (never 0 once open).
    virtual void GetTiming(uint32_t& frameCount, uint32_t& frameTime) = 0;
    // The header of the frames (width and height are what callers use); null when closed.
    virtual const BITMAPINFOHEADER* GetFormat() = 0;
    // Makes the frame image show frame `index`; false for an index at or past the count or a frame that cannot
    // be decoded. A source that knows the frame's own duration writes it in milliseconds to `frameTime`; the
    // others leave it as it was (callers set -1 first).
    virtual bool DecodeFrame(uint32_t index, int32_t& frameTime) = 0;
    // The decoded frame; null before an open.
    virtual QRVDIB* GetFrameImage() = 0;
    // A 1-bit mask of the frame (0 where it is transparent), or null.
    virtual QRVDIB* GetFrameMask() = 0;
};
