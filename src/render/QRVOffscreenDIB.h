// A scratch device-independent bitmap (a DIB section) in its own memory DC, with a graphics context on it.
#pragma once

#include "render/QRVOffscreenBitmap.h"

#include <cstdint>
#include <vector>

class QRVPalette;

class QRVOffscreenDIB : public QRVOffscreenBitmap {
public:
    // Rows run top-down when asked, else bottom-up. Depths of 8 bits or less carry 2^depth colours: an
    // 8-bit bitmap takes the palette given, else the application's (at most 256 colours), a 1-bit bitmap
    // black and white.
    QRVOffscreenDIB(int32_t width, int32_t height, int32_t bitsPerPixel, bool topDown,
                    const QRVPalette* palette = nullptr);

    uint8_t* GetBits() const { return m_Bits; }
    const BITMAPINFO* GetInfo() const { return reinterpret_cast<const BITMAPINFO*>(m_Info.data()); }

    // The bit count of the DIB section selected into a DC; 0 when the DC holds another kind of bitmap.
    static int32_t SectionDepthOf(HDC dc);

private:
    explicit QRVOffscreenDIB(std::vector<uint8_t> info);

    std::vector<uint8_t> m_Info;
    uint8_t* m_Bits = nullptr;
};
