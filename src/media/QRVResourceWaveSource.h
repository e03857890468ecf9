// A wave source over the data chunk of a RIFF/WAVE resource, read in place through the resource manager.
#pragma once

#include "media/QRVWaveSource.h"

#include <cstdint>
#include <vector>

class QRVResourceManager;

class QRVResourceWaveSource : public QRVWaveSource {
public:
    static constexpr uint32_t kHeaderBlockBytes = 512;
    static constexpr uint32_t kBufferCount = 8;

    explicit QRVResourceWaveSource(uint32_t resource) : m_resource(resource) {}
    ~QRVResourceWaveSource() override { Close(); }

    bool Open() override;
    void Close() override;
    // Eight buffers of one second each.
    void GetBufferLayout(uint32_t& count, uint32_t& bytes) override;
    const WAVEFORMATEX* GetFormat() override;
    uint32_t GetDataLength() override { return m_dataLength; }
    int32_t GetBlock(uint32_t position, const uint8_t*& pointer, uint32_t& size) override;
    void ReleaseBlock(int32_t cookie) override;
    QRVWaveSource* Clone() const override { return new QRVResourceWaveSource(m_resource); }

    bool FoundFormatWithoutData() const { return m_formatWithoutData; }

private:
    static QRVResourceManager* Manager();

    std::vector<uint8_t> m_format; // empty while closed
    uint32_t m_resource;
    uint32_t m_dataLength = 0;
    uint32_t m_dataOffset = 0;
    bool m_formatWithoutData = false;
};
