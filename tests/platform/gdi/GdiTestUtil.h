// Small memory-DC fixtures for the GDI tests: DIB sections whose pixels the tests read directly.
#pragma once

#include "platform/WinGdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A memory DC holding a DIB section of the given depth (top-down unless bottomUp).
struct KDibDC {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    void* bits = nullptr;
    int width = 0, height = 0, bpp = 0;

    KDibDC(int w, int h, int bitCount = 24, bool bottomUp = false, const std::vector<RGBQUAD>& colors = {},
           DWORD compression = BI_RGB, const DWORD* masks = nullptr)
        : width(w), height(h), bpp(bitCount) {
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* h0 = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        h0->biSize = sizeof(BITMAPINFOHEADER);
        h0->biWidth = w;
        h0->biHeight = bottomUp ? h : -h;
        h0->biPlanes = 1;
        h0->biBitCount = static_cast<WORD>(bitCount);
        h0->biCompression = compression;
        h0->biClrUsed = static_cast<DWORD>(colors.size());
        uint8_t* tail = info.data() + sizeof(BITMAPINFOHEADER);
        if (masks)
            std::memcpy(tail, masks, 3 * sizeof(DWORD));
        else if (!colors.empty())
            std::memcpy(tail, colors.data(), colors.size() * sizeof(RGBQUAD));
        dc = CreateCompatibleDC(HDC());
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                  HANDLE(), 0);
        previous = SelectObject(dc, bitmap);
    }
    ~KDibDC() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    int Stride() const { return ((width * bpp + 31) / 32) * 4; }
    uint8_t* Row(int y) const { return static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * Stride(); }
    // 0x00RRGGBB of a 24-bit pixel.
    uint32_t At(int x, int y) const {
        const uint8_t* p = Row(y) + 3 * x;
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    void Fill(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, width, height};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // The pixels of a row as characters: '#' where the colour is `ink`, '.' elsewhere.
    std::string RowText(int y, COLORREF ink) const {
        std::string s;
        for (int x = 0; x < width; ++x)
            s += GetPixel(dc, x, y) == ink ? '#' : '.';
        return s;
    }
};

// The depth of the screen these tests run on: the bits of QRV_SCREEN (WIDTHxHEIGHTxBITS), else 24.
inline int ScreenBitsOfTheRun() {
    const char* spec = std::getenv("QRV_SCREEN");
    const char* bits = spec ? std::strrchr(spec, 'x') : nullptr;
    return bits ? std::atoi(bits + 1) : 24;
}

// A 1-bit DIB section with the colour table black, white.
inline std::vector<RGBQUAD> MonoTable() {
    return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
}
