// Tiny metafile writers for the tests: records are appended one by one and the header is made to match.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// A Windows metafile: each record is its WORD parameters in file order.
struct KWmfWriter {
    std::vector<uint16_t> records;
    uint16_t objects = 0;

    KWmfWriter& Record(uint16_t function, std::initializer_list<int> params) {
        std::vector<uint16_t> words;
        for (int p : params)
            words.push_back(static_cast<uint16_t>(p));
        return Raw(function, words);
    }
    // A record with a claimed size of its own (for broken records).
    KWmfWriter& Raw(uint16_t function, const std::vector<uint16_t>& params, int claimedWords = -1) {
        const uint32_t size = claimedWords >= 0 ? uint32_t(claimedWords) : uint32_t(3 + params.size());
        records.push_back(uint16_t(size));
        records.push_back(uint16_t(size >> 16));
        records.push_back(function);
        records.insert(records.end(), params.begin(), params.end());
        return *this;
    }
    static std::vector<uint16_t> Colour(COLORREF c) { return {uint16_t(c), uint16_t(c >> 16)}; }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint16_t> words = {1, 9, 0x300, 0, 0, objects, 0, 0, 0};
        words.insert(words.end(), records.begin(), records.end());
        words.insert(words.end(), {3, 0, META_EOF});
        const uint32_t total = uint32_t(words.size());
        words[3] = uint16_t(total);
        words[4] = uint16_t(total >> 16);
        std::vector<uint8_t> bytes(words.size() * 2);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }
    HMETAFILE Make() const {
        const std::vector<uint8_t> bytes = Bytes();
        return SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    }
};

// Common records.
inline std::vector<uint16_t> WmfPen(int style, int width, COLORREF c) {
    return {uint16_t(style), uint16_t(width), 0, uint16_t(c), uint16_t(c >> 16)};
}
inline std::vector<uint16_t> WmfBrush(int style, COLORREF c, int hatch = 0) {
    return {uint16_t(style), uint16_t(c), uint16_t(c >> 16), uint16_t(hatch)};
}

// A packed DIB as WORDs: a 24-bit, top-down picture of the given 0x00RRGGBB pixels, row by row.
inline std::vector<uint16_t> PackedDib24(int width, int height, const std::vector<uint32_t>& pixels) {
    const int stride = ((width * 24 + 31) / 32) * 4;
    std::vector<uint8_t> bytes(sizeof(BITMAPINFOHEADER) + size_t(stride) * height);
    BITMAPINFOHEADER h;
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(bytes.data(), &h, sizeof h);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bytes.data() + sizeof h + size_t(y) * stride + 3 * x;
            const uint32_t c = pixels[size_t(y) * width + x];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    if (bytes.size() % 2)
        bytes.push_back(0);
    std::vector<uint16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

inline std::vector<uint16_t> Join(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
