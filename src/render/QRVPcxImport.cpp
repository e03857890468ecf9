/*
 * Turns a PCX file into a packed DIB. The header gives the size, planes and depth; a block of the
 * matching DIB depth is made, its colours are filled, and then each scan line is expanded from its
 * run-length form into a line buffer and rearranged into a row. Colours come before pixels because
 * both use the same reader, and the decoder reads ahead in pieces from wherever that reader
 * stands.
 */
#include "render/QRVPcxImport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kMaxSide = 32767;
constexpr uint32_t kPieceSize = 10240;

// The 16 colours of version 3 files, which carry no palette of their own.
constexpr uint8_t kBuiltInPalette[16][3] = {
    {0, 0, 0},       {0xBF, 0, 0},       {0, 0xBF, 0},       {0xBF, 0xBF, 0},   {0, 0, 0xBF}, {0xBF, 0, 0xBF},
    {0, 0xBF, 0xBF}, {0xC0, 0xC0, 0xC0}, {0x80, 0x80, 0x80}, {0xFF, 0, 0},      {0, 0xFF, 0}, {0xFF, 0xFF, 0},
    {0, 0, 0xFF},    {0xFF, 0, 0xFF},    {0, 0xFF, 0xFF},    {0xFF, 0xFF, 0xFF}};

// The DIB depth for the planes, or 0 when there is no conversion: one plane of 1, 2 (widened to nibbles),
// 4 or 8 bits, several planes of one bit, or three planes of 8 bits.
int OutputBits(int bitsPerPlane, int planes) {
    if (planes < 1)
        return 0;
    if (planes == 1)
        return bitsPerPlane == 1 ? 1 : bitsPerPlane == 2 || bitsPerPlane == 4 ? 4 : bitsPerPlane == 8 ? 8 : 0;
    if (bitsPerPlane == 8)
        return planes == 3 ? 24 : 0;
    if (bitsPerPlane != 1)
        return 0;
    // Single-bit planes each add an index bit, so 3 planes give indices 0 to 7 in a 4-bit DIB and
    // 5 planes give 0 to 31 in an 8-bit one.
    return planes <= 4 ? 4 : planes <= 8 ? 8 : 0;
}

// Run-length bytes of the file, read in pieces; past the end of the file there are none.
class KRunSource {
public:
    explicit KRunSource(QRVImportReader& in) : m_In(in), m_Piece(kPieceSize) {}

    // Fills line with its decoded bytes: a run never carries into the next line; a file that ends early
    // leaves the rest of the line zero.
    void Expand(uint8_t* line, uint32_t length) {
        if (m_Ended) {
            std::memset(line, 0, length);
            return;
        }
        uint32_t filled = 0;
        while (filled < length) {
            int b = Next();
            if (b < 0)
                break;
            uint32_t count = 1;
            // A byte of 192 or more is a count for the byte after it: 0xC5 0x07 gives five 7s.
            // Literal values from 192 up therefore need a run of one, and a count of 0 adds
            // nothing.
            if (b >= 192) {
                count = uint32_t(b - 192);
                b = Next();
                if (b < 0)
                    break;
            }
            // What a run has beyond the line's end is dropped, which also keeps the write inside
            // the buffer.
            const uint32_t n = std::min(count, length - filled);
            std::memset(line + filled, b, n);
            filled += n;
        }
        std::memset(line + filled, 0, length - filled);
    }

    bool Ended() const { return m_Ended; }

private:
    int Next() {
        if (m_Next == m_End) {
            m_End = m_In.Read(m_Piece.data(), kPieceSize);
            m_Next = 0;
            if (m_End == 0) {
                m_Ended = true;
                return -1;
            }
        }
        return m_Piece[m_Next++];
    }

    QRVImportReader& m_In;
    std::vector<uint8_t> m_Piece;
    uint32_t m_Next = 0, m_End = 0;
    bool m_Ended = false;
};

uint16_t ReadPalette(QRVImportReader& in, int outBits, const uint8_t* header, RGBQUAD* colours) {
    switch (outBits) {
    case 1:
        colours[1] = RGBQUAD{255, 255, 255, 0};
        return kImportOk;
    case 4:
        for (int i = 0; i < 16; ++i) {
            // Versions other than 3 take 16 red, green, blue triples from header bytes 16 to 63.
            const uint8_t* rgb = header[1] == 3 ? kBuiltInPalette[i] : header + 16 + 3 * i;
            colours[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
        }
        return kImportOk;
    case 8: {
        const uint32_t size = in.Size(), back = in.Tell();
        uint8_t rgb[768];
        // The 256 colours are the file's last 768 bytes; afterwards the reader goes back to where
        // the scan lines start.
        if (size < 768 || !in.Seek(size - 768) || !in.ReadAll(rgb, 768) || !in.Seek(back))
            return kImportReadError;
        for (int i = 0; i < 256; ++i)
            colours[i] = RGBQUAD{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
        return kImportOk;
    }
    default:
        return kImportOk;
    }
}

void PlaceLine(const uint8_t* line, uint32_t bytesPerLine, int planes, int bitsPerPlane, int outBits,
               int32_t width, uint8_t* row, uint32_t stride) {
    if (outBits == 24) {
        // A line holds all its red bytes, then green, then blue: with 100 bytes a plane, pixel 5
        // takes bytes 205, 105 and 5 in the DIB's blue, green, red order.
        const int32_t n = std::min<int64_t>(width, bytesPerLine);
        for (int32_t x = 0; x < n; ++x) {
            row[3 * x] = line[2 * bytesPerLine + x];
            row[3 * x + 1] = line[bytesPerLine + x];
            row[3 * x + 2] = line[x];
        }
        return;
    }
    if (planes == 1 && bitsPerPlane == 2) {
        const int32_t n = std::min<int64_t>(width, int64_t(bytesPerLine) * 4);
        for (int32_t x = 0; x < n; ++x) {
            // Pixel 5 is in byte 1, shifted right by 4, and goes to the low nibble of row byte 2.
            // The OR relies on the row being zero beforehand.
            const uint8_t v = (line[x >> 2] >> (6 - 2 * (x & 3))) & 3;
            row[x >> 1] = uint8_t(row[x >> 1] | (v << ((x & 1) ? 0 : 4)));
        }
        return;
    }
    if (planes == 1) {
        std::memcpy(row, line, std::min(stride, bytesPerLine));
        return;
    }
    const int32_t n = std::min<int64_t>(width, int64_t(bytesPerLine) * 8);
    for (int32_t x = 0; x < n; ++x) {
        // Bit j of the index comes from plane j: bits 1, 0, 1 in planes 0 to 2 make index 5.
        uint8_t index = 0;
        for (int j = 0; j < planes; ++j)
            index = uint8_t(index | (((line[j * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << j));
        if (outBits == 4)
            row[x >> 1] = uint8_t(row[x >> 1] | (index << ((x & 1) ? 0 : 4)));
        else
            row[x] = index;
    }
}

} // namespace

uint16_t readPcxFile(QRVImportContext& context, KXFile& file) {
    if (context.size != QRVImportContext::kSize || context.path.GetLength() == 0)
        return kImportBadCall;
    QRVImportReader in(file);
    uint8_t h[128];
    if (!in.ReadAll(h, 128))
        return kImportReadError;
    if (h[0] != 10 || h[2] != 1)
        return kImportBadPcx;
    const auto s16 = [&](int at) { return int16_t(LittleEndianValue<uint16_t>(h + at)); };
    // Both corners are inclusive, so 0 to 639 is 640 wide. The sum is done in 32 bits: -32768 to
    // 32767 gives 65536, which the limit then refuses instead of wrapping.
    const int32_t width = int32_t(s16(8)) - s16(4) + 1, height = int32_t(s16(10)) - s16(6) + 1;
    if (width > kMaxSide || height > kMaxSide)
        return kImportTooLarge;
    const int bitsPerPlane = h[3], planes = h[65];
    const uint32_t bytesPerLine = LittleEndianValue<uint16_t>(h + 66);
    const int outBits = OutputBits(bitsPerPlane, planes);
    if (width < 1 || height < 1 || outBits == 0)
        return kImportBadPcx;
    QRVDibBlock dib;
    if (const uint16_t status = dib.Allocate(width, height, outBits, outBits == 24 ? 0 : 1u << outBits))
        return status;
    if (const uint16_t status = ReadPalette(in, outBits, h, dib.Colours()))
        return status;
    // At most 8 planes of 65535 bytes pass the checks above, so the length fits 32 bits.
    std::vector<uint8_t> line(size_t(bytesPerLine) * planes);
    KRunSource source(in);
    // Rows after the end of the data, and every row of scan lines without bytes, stay zero as the block was
    // made.
    for (int32_t y = 0; y < height && !source.Ended() && !line.empty(); ++y) {
        source.Expand(line.data(), uint32_t(line.size()));
        PlaceLine(line.data(), bytesPerLine, planes, bitsPerPlane, outBits, width, dib.Row(y), dib.Stride());
    }
    context.result = dib.Release();
    return kImportOk;
}

uint16_t importPcxImage(const KXString& path, HGLOBAL& result) {
    return QRVRunContextImporter(path, readPcxFile, result);
}
