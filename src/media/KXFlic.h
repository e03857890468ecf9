// FLI and FLC animations decoded from a memory image of the whole file, frame by frame in place over the
// previous frame, into one 8-bit bottom-up frame image. Every read stays inside the image and every write
// inside its row.
#pragma once

#include "media/KXVideoStream.h"
#include "platform/WinGdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class KXFlic : public KXVideoStream {
public:
    KXFlic();
    ~KXFlic() override;
    KXFlic(const KXFlic&) = delete;
    KXFlic& operator=(const KXFlic&) = delete;

    // The data must outlive the stream (it is not copied). False for another magic, a depth other than 8,
    // FLC flags other than 3, no frames, a size outside the caps, or a first frame that cannot be decoded.
    bool Open(const void* data, uint32_t size);
    void Close() override;
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    void GetTiming(uint32_t& frameCount, uint32_t& frameTime) override;
    const BITMAPINFOHEADER* GetFormat() override;
    bool DecodeFrame(uint32_t index, int32_t& frameTime) override;
    QRVDIB* GetFrameImage() override { return m_frameImage.get(); }
    QRVDIB* GetFrameMask() override { return nullptr; }

private:
    // Bytes of one sub-chunk: reads past its end give zeros and mark it used up.
    struct Cursor {
        const uint8_t* p;
        size_t left;
        bool usedUp = false;
        uint8_t Byte();
        uint16_t Word();
        void Copy(uint8_t* out, size_t n);
        void Skip(size_t n);
    };

    bool ReadHeader();
    bool DecodeNextFrame();
    void DecodeChunk(uint16_t type, const uint8_t* data, size_t size);
    void DecodePalette(Cursor& in, int shift);
    void DecodeByteRunRows(Cursor& in);
    void DecodeLiteralRows(Cursor& in);
    void DecodeDeltaFliRows(Cursor& in);
    void DecodeDeltaFlcRows(Cursor& in);
    void DecodeByteRunRow(Cursor& in, uint8_t* row);
    void DecodeDeltaFliRow(Cursor& in, uint8_t* row);
    void DecodeDeltaFlcRow(Cursor& in, uint8_t* row, uint16_t packets);
    // The memory row of picture row r (0 the top), or null past the bottom.
    uint8_t* Row(int64_t r) const;
    // n bytes at the read offset, moving it on; null when fewer are left.
    const uint8_t* ReadBytes(size_t n);

    int32_t m_openCount = 0;
    std::unique_ptr<QRVDIB> m_frameImage;
    int64_t m_frameShown = -1;
    const uint8_t* m_data = nullptr;
    size_t m_dataSize = 0;
    const uint8_t* m_readPointer = nullptr;
    size_t m_readOffset = 0;
    std::vector<uint8_t> m_bitmapInfo;
    uint32_t m_frameCount = 0;
    uint32_t m_frameTime = 0;
    size_t m_firstFrameOffset = 0;
    int64_t m_loopFrameOffset = -1;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
