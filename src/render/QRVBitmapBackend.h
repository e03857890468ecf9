// What a bitmap surface answers for the graphics context drawing into it: its depth and its bit locking.
#pragma once

#include "foundation/QRVRect.h"
#include "platform/WinGdi.h"

#include <cstdint>

class QRVBitmapBackend {
public:
    virtual ~QRVBitmapBackend() = default;

    // Bits per pixel of the bitmap selected into the context's main DC.
    virtual int32_t GetDepth() = 0;
    // The rect (drawing coordinates) may come back larger, up to the whole bitmap: callers address the bits
    // relative to the rect answered. Null bits and header when nothing can be locked.
    virtual void LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header, QRVRect& rect) = 0;
    virtual void LockMaskBits(uint8_t** maskBits, BITMAPINFOHEADER** maskHeader, QRVRect& rect) = 0;
    virtual void UnlockBits(bool writeBack) = 0;
};
