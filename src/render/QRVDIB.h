// A device-independent bitmap in memory (header, colour table and pixel rows), owned or viewed, and the
// 1-bit coverage masks built from it.
#pragma once

#include "platform/WinGdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QRVDIB {
public:
    static constexpr int32_t kMaxSide = 32768;
    static constexpr uint64_t kMaxBytes = uint64_t(512) << 20;

    // Empty.
    QRVDIB();
    // A view of a packed DIB, as Attach.
    QRVDIB(const void* packedDib, size_t blockSize);
    // An owned copy of the header and its colour table, with zeroed bits.
    explicit QRVDIB(const BITMAPINFOHEADER* header);
    // A view of a header and bits that belong to someone else.
    QRVDIB(BITMAPINFOHEADER* header, void* bits);
    ~QRVDIB();
    QRVDIB(const QRVDIB&) = delete;
    QRVDIB& operator=(const QRVDIB&) = delete;

    // Frees what it owned and views the packed DIB of blockSize bytes, whose bits follow its colour table.
    // Headers beyond the size caps, of unknown depths, with more than 256 colours, or whose header, colour
    // table and rows do not fit in the block give an empty DIB.
    void Attach(const void* packedDib, size_t blockSize);

    BITMAPINFOHEADER* GetHeader() const { return m_Header; }
    uint8_t* GetBits() const { return m_Bits; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetStride() const { return m_Stride; }
    bool IsOwned() const { return m_Owned; }
    bool IsEmpty() const { return m_Header == nullptr; }
    int32_t GetWidth() const { return m_Header ? m_Header->biWidth : 0; }
    int32_t GetHeight() const;
    int GetBitCount() const { return m_Header ? m_Header->biBitCount : 0; }
    const RGBQUAD* GetColourTable() const;
    int GetColourCount() const { return m_ColourCount; }

    // Null outside the bitmap. position (when given) is the pixel's place in its byte counted in pixels from
    // the least significant end, for depths below 8; 0 otherwise.
    uint8_t* GetPixelAddress(int32_t x, int32_t y, int* position = nullptr) const;
    void MakeBottomUp();
    // Refused (false) unless the other DIB's pixel rows have the same byte count.
    bool CopyBits(const QRVDIB& other);

    // An owned, zeroed mask of the image's size.
    void CreateMask(const BITMAPINFOHEADER* image);
    // A mask header of the image's size over existing mask bits; empty when either is missing.
    void AttachMaskBits(const BITMAPINFOHEADER* image, void* maskBits);
    // This mask (of the image's size) gets 0 where the image's pixel is the key (a colour, or a palette
    // index with bit 24 set) and 1 elsewhere. False when the sizes differ or the depth is unknown.
    bool BuildMask(const QRVDIB& image, COLORREF key);

    // A packed DIB, always bottom-up, with 2^bit-count colours for 8 bits or less.
    std::vector<uint8_t> ToPackedGlobal() const;

    // Bytes per row, a multiple of 4.
    static uint32_t Stride(int32_t width, int bitCount);
    // Rows of a header's picture, whichever way up it is stored.
    static int32_t AbsHeight(const BITMAPINFOHEADER& header);
    // The row of picture line y (0 the top line) in bits laid out as the header says.
    static uint8_t* RowAddress(const BITMAPINFOHEADER& header, const void* bits, int32_t y);
    // Known depth and within the size caps.
    static bool IsAcceptable(const BITMAPINFOHEADER& header);

private:
    void Release();
    void View(BITMAPINFOHEADER* header, uint8_t* bits, int colourCount);
    void MakeOwned(const BITMAPINFOHEADER& header, int colourCount, const RGBQUAD* colours, int coloursGiven);
    void MakeMaskHeader(const BITMAPINFOHEADER& image);
    bool BuildMaskFromIndex(const QRVDIB& image, COLORREF key);
    bool BuildMaskFromTrueColour(const QRVDIB& image, COLORREF key);

    BITMAPINFOHEADER* m_Header = nullptr;
    uint8_t* m_Bits = nullptr;
    uint32_t m_Size = 0;
    bool m_Owned = false;
    uint32_t m_Stride = 0;
    int m_ColourCount = 0;
    std::unique_ptr<uint8_t[]> m_Block;
};
