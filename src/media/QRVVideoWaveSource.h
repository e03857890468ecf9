// The sound track of a decoded AVI video as a wave source: the PCM that the AVI's audio decoder delivers,
// read a video frame's worth at a time into a small set of buffers.
#pragma once

#include "media/QRVWaveSource.h"

#include <cstdint>
#include <memory>
#include <vector>

class KXAVI;

class QRVVideoWaveSource : public QRVWaveSource {
public:
    // A hostile stream header could ask for any number of buffers; more than this gains nothing.
    static constexpr uint32_t kMaxBuffers = 64;

    // The AVI stays the video's; the source only reads from it.
    explicit QRVVideoWaveSource(KXAVI& stream) : m_stream(stream) {}
    // Closes, then makes sure the wave channel does not keep this source.
    ~QRVVideoWaveSource() override;

    bool Open() override;
    void Close() override;
    // As many buffers as the stream's initial frames (a second's frames when it gives none), each a video
    // frame's worth of PCM and one block more.
    void GetBufferLayout(uint32_t& count, uint32_t& bytes) override;
    // The PCM format the AVI's decoder delivers.
    const WAVEFORMATEX* GetFormat() override;
    uint32_t GetDataLength() override { return m_dataLength; }
    // Fills the first free buffer from the position on, to its size or to the end of the track; the size
    // asked for is not honoured.
    int32_t GetBlock(uint32_t position, const uint8_t*& pointer, uint32_t& size) override;
    void ReleaseBlock(int32_t cookie) override;
    QRVWaveSource* Clone() const override { return new QRVVideoWaveSource(m_stream); }

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t used = 0;
    };

    KXAVI& m_stream;
    uint32_t m_dataLength = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_bufferCount = 0;
    uint8_t m_isOpen = 0;
    std::vector<Buffer> m_buffers;
};
