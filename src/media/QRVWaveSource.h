// Where the wave channel's bytes come from: a source opens, describes its format and length, and hands
// out blocks by byte position that stay valid until they are released.
#pragma once

#include "platform/WinMM.h"

#include <cstdint>

class QRVWaveSource {
public:
    static constexpr int32_t kNoBlock = -1;

    virtual ~QRVWaveSource() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // How many buffers of how many bytes the player should use.
    virtual void GetBufferLayout(uint32_t& count, uint32_t& bytes) = 0;
    // Valid after a successful open.
    virtual const WAVEFORMATEX* GetFormat() = 0;
    virtual uint32_t GetDataLength() = 0;
    // At least `size` bytes from `position` (size may come back smaller); answers a cookie for the
    // release, or kNoBlock.
    virtual int32_t GetBlock(uint32_t position, const uint8_t*& pointer, uint32_t& size) = 0;
    virtual void ReleaseBlock(int32_t cookie) = 0;
    // A new, unopened source over the same data.
    virtual QRVWaveSource* Clone() const = 0;
};
