// Reads the system's own chunked pictures and frame sequences ("QRVI") through the resource manager into
// one frame bitmap, and a 1-bit mask when a transparent key is given. Frames are deltas: each paints its
// rectangles, raw or run-coded, over what the bitmap held.
#pragma once

#include "platform/WinGdi.h"
#include "render/QRVDIB.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVResourceManager;

class QRVInternalImageDecoder {
public:
    static constexpr uint32_t kHeaderReadSize = 1096;
    static constexpr COLORREF kNoKey = 0xFFFFFFFFu;

    // The resource's number at the application's resource manager; the key is a colour, a palette index
    // with bit 24 set, or kNoKey. Nothing is read until Open.
    QRVInternalImageDecoder(uint32_t resource, COLORREF key);
    virtual ~QRVInternalImageDecoder();
    QRVInternalImageDecoder(const QRVInternalImageDecoder&) = delete;
    QRVInternalImageDecoder& operator=(const QRVInternalImageDecoder&) = delete;

    // Reads the header, the colour table and the frame index (the first 1096 bytes, or the whole item);
    // false, and nothing kept, for a malformed item.
    bool Open(bool readWhole);
    void GetFrameInfo(uint32_t& frameCount, uint32_t& frameTime) const;
    // Paints frame n's rectangles over the bitmap; false, the picture unchanged, for a frame out of range
    // or one that cannot be read.
    bool ReadFrame(int32_t n);
    void Close();

    // Null before Open.
    const BITMAPINFOHEADER* GetBitmapInfo() const;
    // Null before Open; the mask also without a key.
    const QRVDIB* GetFrame() const { return m_Frame.get(); }
    const QRVDIB* GetMask() const { return m_Mask.get(); }
    int32_t GetCurrentFrame() const { return m_Current; }
    uint32_t GetLastRectCount() const { return m_LastRectCount; }
    uint32_t GetLastFrameTime() const { return m_LastFrameTime; }
    void SetResourceManager(QRVResourceManager* manager) { m_Manager = manager; }

protected:
    // The item's bytes, through the resource manager's blocks; a reader of other storage may override them.
    virtual uint32_t ItemSize() const;
    virtual bool ReadBytes(uint32_t offset, uint32_t size, std::vector<uint8_t>& out) const;

private:
    QRVResourceManager* Manager() const;
    bool ParseHeader(const std::vector<uint8_t>& bytes);
    void PaintRect(const uint8_t* chunk, uint32_t length, bool runCoded);
    void PaintRaw(int32_t left, int32_t top, int32_t right, int32_t bottom, const uint8_t* data,
                  uint32_t length);
    void PaintRuns(int32_t left, int32_t top, int32_t right, int32_t bottom, const uint8_t* data,
                   uint32_t length);

    uint32_t m_Resource;
    COLORREF m_Key;
    QRVResourceManager* m_Manager = nullptr;
    std::vector<uint8_t> m_Header; // the 40-byte header and its colour table
    uint32_t m_FrameCount = 0, m_FrameTime = 0;
    std::vector<uint32_t> m_Index;
    int32_t m_Current = -1;
    uint32_t m_LastRectCount = 0, m_LastFrameTime = 0;
    std::unique_ptr<QRVDIB> m_Frame, m_Mask;
    uint32_t m_ItemSize = 0;
    uint32_t m_Base = 0;
};
