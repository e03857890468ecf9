// What both metafile players share: checked DIB copies, DIB pattern brushes and the meta-region.
#pragma once

#include "platform/WinGdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A DIB taken out of a record into aligned memory, after checking that the header, colour table and
// pixels are all within the bytes the record gives.
class KDibCopy {
public:
    // The header and table from info, the pixels from bits; false when they do not fit or cannot be drawn.
    bool Assign(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize, UINT usage);
    // A packed DIB: header, colour table and pixels one after the other.
    bool AssignPacked(const uint8_t* data, size_t size, UINT usage);
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(storage_.data()); }
    const void* Bits() const { return storage_.data() + infoWords_; }
    int Width() const { return Info()->bmiHeader.biWidth; }
    int Height() const;
    UINT Usage() const { return usage_; }
    // The header's height changed to rows (its sign kept), for records that carry only a band of scans.
    void LimitRows(int rows);

private:
    std::vector<uint32_t> storage_;
    size_t infoWords_ = 0;
    UINT usage_ = DIB_RGB_COLORS;
};

// Bytes of the header and colour table a DIB header asks for; 0 when the header cannot be drawn.
size_t DibInfoBytes(const uint8_t* info, size_t available, UINT usage);

// A pattern brush showing the DIB in its own colours (a 1-bit DIB too), drawn through the DC's palette.
HBRUSH CreateBrushFromDib(HDC hdc, const KDibCopy& dib);

// The clip a DC has when play starts limits everything the picture draws, whatever clip it selects.
class KMetaRegion {
public:
    explicit KMetaRegion(HDC hdc);
    ~KMetaRegion();
    KMetaRegion(const KMetaRegion&) = delete;
    KMetaRegion& operator=(const KMetaRegion&) = delete;
    // Narrows the DC's clip to the meta-region again (after a clip change that may have widened it).
    void Limit(HDC hdc) const;
    // Makes the DC's present clip the meta-region (EMR_SETMETARGN).
    void Adopt(HDC hdc);

private:
    HRGN region_; // device coordinates; null: the whole device
};
