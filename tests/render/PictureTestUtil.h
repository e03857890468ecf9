// Helpers of the picture tests: a packed DIB drawn by StretchDIBits onto a 24-bit bitmap of its size and
// read back as RGBA, compared with a suite's reference decoding.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinMemory.h"
#include "support/pictures/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns a packed DIB into top-down RGBA by letting GDI draw it, so that tests compare what is seen
// and not how it is stored. The path runs from the global handle through the header and the
// computed start of the bits to a 24-bit section, whose rows are then copied out. The comparison
// takes two such images and reports differences as test failures.
inline std::string TestDataPath(const std::string& relative) {
    return std::string(QRV_TESTDATA_DIR) + "/" + relative;
}

inline const uint8_t* PackedDibBits(const BITMAPINFOHEADER* header) {
    // A count of 0 at 8 bits or fewer means a full table: at 8 bits that is 256 entries, so with a
    // 40-byte header the pixels start at 40 + 1024 = 1064.
    uint32_t colours = header->biClrUsed;
    if (colours == 0 && header->biBitCount <= 8)
        colours = 1u << header->biBitCount;
    return reinterpret_cast<const uint8_t*>(header) + header->biSize + colours * 4;
}

// The picture as the screen would show it.
inline ReferenceImage DrawPackedDib(const BITMAPINFOHEADER* header) {
    ReferenceImage image;
    const int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    BITMAPINFOHEADER target{};
    target.biSize = 40;
    target.biWidth = w;
    // The negative height makes the section top-down, so row y of the memory is row y of the
    // picture whichever way the source is stored.
    target.biHeight = -h;
    target.biPlanes = 1;
    target.biBitCount = 24;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP section =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&target), DIB_RGB_COLORS, &bits, HANDLE(), 0);
    HGDIOBJ previous = SelectObject(dc, section);
    StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, PackedDibBits(header),
                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
    image.width = w;
    image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    // DIB rows are padded to 4 bytes: a width of 5 gives 15 bytes of pixels and a stride of 16.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = static_cast<uint8_t*>(bits) + y * stride + x * 3;
            uint8_t* out = image.rgba.data() + (size_t(y) * w + x) * 4;
            // The section stores blue, green, red; the result is red, green, blue with full alpha.
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = 255;
        }
    // The section must be out of the DC before it is deleted, and its bits are gone afterwards, so
    // the copying comes first.
    SelectObject(dc, previous);
    DeleteObject(section);
    DeleteDC(dc);
    return image;
}

inline ReferenceImage DrawGlobalDib(HGLOBAL dib) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    ReferenceImage image = DrawPackedDib(header);
    GlobalUnlock(dib);
    return image;
}

// Every pixel whose reference alpha is not 0 agrees in red, green and blue within tolerance.
inline void ExpectSamePicture(const ReferenceImage& actual, const ReferenceImage& reference, int tolerance,
                              bool ignoreAlpha = false) {
    // The sizes must agree before pixels of both images are read at the same coordinates.
    ASSERT_EQ(actual.width, reference.width);
    ASSERT_EQ(actual.height, reference.height);
    int wrong = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const uint8_t* a = actual.Pixel(x, y);
            const uint8_t* r = reference.Pixel(x, y);
            if (r[3] == 0 && !ignoreAlpha)
                continue;
            // Counts channels, not pixels. Only the first three differences are printed, and the
            // total is checked at the end, so a wholly wrong picture does not flood the log.
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[c]) - int(r[c])) > tolerance && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << int(a[c])
                                  << " but the reference has " << int(r[c]);
        }
    EXPECT_EQ(wrong, 0);
}
