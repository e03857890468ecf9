// Reduces 24-bit pixels to the indices of a palette, carrying each pixel's error to the next along the row.
#pragma once

#include "platform/WinGdi.h"

#include <array>

class QRVPalette;

class QRVDitherConverter {
public:
    explicit QRVDitherConverter(QRVPalette& palette);

    // Both headers given and the two rectangles (or, without them, the two bitmaps) of equal size; the
    // source has 24 bits per pixel and the destination 8.
    bool CanConvert(const BITMAPINFOHEADER* source, const BITMAPINFOHEADER* destination,
                    const RECT* sourceRect, const RECT* destinationRect) const;
    // Rectangles are in picture coordinates (top row 0) of each bitmap; without them, the whole bitmaps.
    // Parts of the rectangles outside either bitmap are left out, equally on both sides.
    bool Convert(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination, const void* sourceBits,
                 void* destinationBits, const RECT* sourceRect, const RECT* destinationRect);
    // The palette's colours into the destination's colour table, as many as it holds.
    void WriteColourTable(BITMAPINFOHEADER* destination) const;

private:
    void ConvertRow(const uint8_t* source, uint8_t* destination, int count, const uint8_t* inverse) const;

    std::array<RGBTRIPLE, 256> m_Colours{};
    int m_Count = 0;
    QRVPalette& m_Palette;
};
