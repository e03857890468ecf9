// Tiny metafile writers for the tests: records are appended one by one and the header is made to match.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// A Windows metafile: each record is its WORD parameters in file order.
struct KWmfWriter {
    // The finished records as one flat run of WORDs, without the file header and the end record,
    // which Bytes adds.
    std::vector<uint16_t> records;
    // Size of the object table the header announces; a test sets it to at least the number of
    // objects alive at once.
    uint16_t objects = 0;

    // Keeps the low 16 bits of each parameter, so -1 is stored as 0xFFFF.
    KWmfWriter& Record(uint16_t function, std::initializer_list<int> params) {
        std::vector<uint16_t> words;
        for (int p : params)
            words.push_back(static_cast<uint16_t>(p));
        return Raw(function, words);
    }
    // A record with a claimed size of its own (for broken records).
    KWmfWriter& Raw(uint16_t function, const std::vector<uint16_t>& params, int claimedWords = -1) {
        // Sizes count WORDs and include the three of size and function, so a rectangle with four
        // parameters is 7. A claimed size of 0 is written as given, since only a negative one asks
        // for the real size; the parameters are appended in full either way.
        const uint32_t size = claimedWords >= 0 ? uint32_t(claimedWords) : uint32_t(3 + params.size());
        records.push_back(uint16_t(size));
        records.push_back(uint16_t(size >> 16));
        records.push_back(function);
        records.insert(records.end(), params.begin(), params.end());
        return *this;
    }
    // Low WORD first: red, 0x0000FF, becomes 0x00FF, 0.
    static std::vector<uint16_t> Colour(COLORREF c) { return {uint16_t(c), uint16_t(c >> 16)}; }
    // Builds the file afresh on every call and leaves the writer untouched, so a test can append
    // more records and make a second, longer metafile from it.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint16_t> words = {1, 9, 0x300, 0, 0, objects, 0, 0, 0};
        words.insert(words.end(), records.begin(), records.end());
        words.insert(words.end(), {3, 0, META_EOF});
        // The header's size is in WORDs and takes in the header and the end record, so it can be
        // filled in only now. A writer without records gives 9 + 3 = 12.
        const uint32_t total = uint32_t(words.size());
        words[3] = uint16_t(total);
        words[4] = uint16_t(total >> 16);
        std::vector<uint8_t> bytes(words.size() * 2);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }
    // The caller owns the handle and deletes it; it is null when the bytes are refused.
    HMETAFILE Make() const {
        const std::vector<uint8_t> bytes = Bytes();
        return SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    }
};

// Common records.
inline std::vector<uint16_t> WmfPen(int style, int width, COLORREF c) {
    // The width is stored as a point, hence the unused zero y before the colour.
    return {uint16_t(style), uint16_t(width), 0, uint16_t(c), uint16_t(c >> 16)};
}
inline std::vector<uint16_t> WmfBrush(int style, COLORREF c, int hatch = 0) {
    return {uint16_t(style), uint16_t(c), uint16_t(c >> 16), uint16_t(hatch)};
}

// A packed DIB as WORDs: a 24-bit, top-down picture of the given 0x00RRGGBB pixels, row by row.
inline std::vector<uint16_t> PackedDib24(int width, int height, const std::vector<uint32_t>& pixels) {
    // Rows are padded to 4 bytes: two pixels take 6 bytes and a stride of 8.
    const int stride = ((width * 24 + 31) / 32) * 4;
    std::vector<uint8_t> bytes(sizeof(BITMAPINFOHEADER) + size_t(stride) * height);
    BITMAPINFOHEADER h;
    h.biSize = sizeof h;
    h.biWidth = width;
    // A negative height marks the rows as running from the top down, the order in which they are
    // copied.
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(bytes.data(), &h, sizeof h);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bytes.data() + sizeof h + size_t(y) * stride + 3 * x;
            const uint32_t c = pixels[size_t(y) * width + x];
            // The bytes of a pixel go blue, green, red, so 0xFF0000 is stored as 0, 0, 255.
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

// An enhanced metafile whose reference device has one pixel per millimetre, so that a frame of
// (0, 0)-(100 w, 100 h) covers w x h pixels.
struct KEmfWriter {
    std::vector<uint32_t> body;
    // Counts the reserved handle 0 too, so a metafile that makes one object needs 2.
    uint16_t handles = 1;
    // Bounds are inclusive pixels and the frame is in hundredths of a millimetre; these defaults
    // both describe 8 x 6 pixels and should change together.
    RECT bounds{0, 0, 7, 5};
    RECT frame{0, 0, 800, 600};
    uint32_t records = 0;

    // Sizes here are in bytes and include the 8 of type and size, unlike the WORD counts of
    // KWmfWriter.
    KEmfWriter& Record(uint32_t type, const std::vector<uint32_t>& params, int claimedBytes = -1) {
        body.push_back(type);
        body.push_back(claimedBytes >= 0 ? uint32_t(claimedBytes) : uint32_t(8 + 4 * params.size()));
        body.insert(body.end(), params.begin(), params.end());
        ++records;
        return *this;
    }
    // A float's bits as a DWORD, for records that hold real numbers among integers.
    static uint32_t F(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint32_t> words = {EMR_HEADER,
                                       108,
                                       uint32_t(bounds.left),
                                       uint32_t(bounds.top),
                                       uint32_t(bounds.right),
                                       uint32_t(bounds.bottom),
                                       uint32_t(frame.left),
                                       uint32_t(frame.top),
                                       uint32_t(frame.right),
                                       uint32_t(frame.bottom),
                                       ENHMETA_SIGNATURE,
                                       0x10000,
                                       0,
                                       records + 2,
                                       handles,
                                       0,
                                       0,
                                       0,
                                       1000,
                                       1000,
                                       1000,
                                       1000,
                                       0,
                                       0,
                                       0,
                                       1000000,
                                       1000000};
        words.insert(words.end(), body.begin(), body.end());
        words.insert(words.end(), {EMR_EOF, 20, 0, 16, 20});
        // Total bytes, known only once the end record is in: 108 + 20 = 128 without records. The
        // record count above likewise adds two, for the header and the end.
        words[12] = uint32_t(words.size() * 4);
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }
    HENHMETAFILE Make() const {
        const std::vector<uint8_t> bytes = Bytes();
        return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    }
};

// The record names its own handle index, where a Windows metafile leaves the slot to the player.
inline std::vector<uint32_t> EmfPen(uint32_t index, int style, int width, COLORREF c) {
    return {index, uint32_t(style), uint32_t(width), 0, c};
}
inline std::vector<uint32_t> EmfBrush(uint32_t index, int style, COLORREF c, int hatch = 0) {
    return {index, uint32_t(style), c, uint32_t(hatch)};
}
inline std::vector<uint32_t> EmfBox(int l, int t, int r, int b) {
    return {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)};
}
inline std::vector<uint32_t> Join32(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
