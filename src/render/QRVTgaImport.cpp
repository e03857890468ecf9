/*
 * Decodes a TGA stream from front to back into a DIB block. The header is checked and the block
 * allocated, then the identification field is skipped, the colour map read and the rows filled
 * from raw or run-length data. This order matters because KTgaSource can only move forward. A bad
 * header or colour map gives an error status, while pixel data that ends early still gives a
 * picture.
 */
#include "render/QRVTgaImport.h"

#include "qrvfile/KXFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kBufferSize = 102400;
constexpr int32_t kMaxSide = 32767;

// The file's bytes through one buffer, refilled whole as it empties; past the end of the file there are
// none.
class KTgaSource {
public:
    explicit KTgaSource(KXFile& file) : m_File(file), m_Buffer(kBufferSize) {}

    // Copies up to n bytes; fewer at the end of the file.
    uint32_t Read(uint8_t* to, uint32_t n) {
        uint32_t done = 0;
        while (done < n && Fill()) {
            // A request that straddles the buffer's end takes more than one round: 18 bytes with
            // 10 left copies 10, refills, then copies 8.
            const uint32_t part = std::min(n - done, m_End - m_Next);
            std::memcpy(to + done, m_Buffer.data() + m_Next, part);
            m_Next += part;
            done += part;
        }
        return done;
    }
    bool Skip(uint64_t n) {
        while (n > 0 && Fill()) {
            // The minimum is taken in 64 bits before narrowing, so a large n is not truncated; the
            // result is at most one buffer's worth.
            const uint32_t part = uint32_t(std::min<uint64_t>(n, m_End - m_Next));
            m_Next += part;
            n -= part;
        }
        return n == 0;
    }
    // Turns true when a refill fails, so it can still be false just after the last byte was taken.
    bool Ended() const { return m_Ended; }

private:
    // Refills only when each buffered byte has been used. A read error and the end of the file
    // look the same to callers, and after either one the file is not asked again.
    bool Fill() {
        if (m_Next < m_End)
            return true;
        if (m_Ended)
            return false;
        uint32_t got = 0;
        if (!m_File.Read(m_Buffer.data(), kBufferSize, got) || got == 0) {
            m_Ended = true;
            return false;
        }
        m_Next = 0;
        m_End = got;
        return true;
    }

    KXFile& m_File;
    std::vector<uint8_t> m_Buffer;
    uint32_t m_Next = 0, m_End = 0;
    bool m_Ended = false;
};

// A 5-bit channel widened to 8 bits so that 31 becomes 255.
uint8_t Widen5(uint32_t c) {
    // The top bits are repeated in the low ones: 16 gives 128 | 4 = 132 and 31 gives 248 | 7 =
    // 255.
    return uint8_t((c << 3) | (c >> 2));
}

// One stored pixel of bytes bytes into the output: an index for 8 bits, else blue, green, red.
void PutPixel(const uint8_t* in, int bytes, uint8_t* out) {
    switch (bytes) {
    case 1:
        out[0] = in[0];
        break;
    case 2: {
        // Blue sits in the low five bits, then green, then red; the top bit is ignored. The word
        // 0x7C00 gives red 255 with green and blue 0.
        const uint32_t word = uint32_t(in[0]) | uint32_t(in[1]) << 8;
        out[0] = Widen5(word & 31);
        out[1] = Widen5((word >> 5) & 31);
        out[2] = Widen5((word >> 10) & 31);
        break;
    }
    // Covers 24 and 32 bits; the fourth byte of a 32-bit pixel is dropped.
    default:
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        break;
    }
}

// Types 1 and 9 are colour-mapped, 3 and 11 grey, 2 and 10 true colour; the higher number of each
// pair is run-length encoded. A depth of 15 has already become 16 when this is called.
bool Accepted(int type, int depth) {
    switch (type) {
    case 1:
    case 3:
    case 9:
    case 11:
        return depth == 8;
    case 2:
    case 10:
        return depth == 16 || depth == 24 || depth == 32;
    default:
        return false;
    }
}

// On success the source stands at the first byte of pixel data, whether the map was used, skipped
// or absent.
uint16_t ReadColourMap(KTgaSource& in, const uint8_t* h, int type, RGBQUAD* colours) {
    const uint32_t first = LittleEndianValue<uint16_t>(h + 3), count = LittleEndianValue<uint16_t>(h + 5);
    // Rounds 15 bits up to whole bytes: 15 and 16 give 2, 24 gives 3 and 32 gives 4.
    const uint32_t entryBits = h[7], entryBytes = (entryBits + 1) / 8;
    const bool mapped = type == 1 || type == 9;
    if (!mapped) {
        // Grey pixels are stored as table indexes, so entry k must be grey level k.
        if (type == 3 || type == 11)
            for (int k = 0; k < 256; ++k)
                colours[k] = RGBQUAD{uint8_t(k), uint8_t(k), uint8_t(k), 0};
        // A picture that does not use a map may still carry one; unless it is stepped over, its
        // bytes would be taken for pixels.
        if (h[1] == 1 && count != 0 && !in.Skip(uint64_t(count) * entryBytes))
            return kImportReadError;
        return kImportOk;
    }
    // Keeps each write below inside the 256 entries: first 250 with count 10 reaches 260 and is
    // refused.
    if (count == 0 || count > 256 || first + count > 256)
        return kImportBadTga;
    if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
        return kImportBadTga;
    uint8_t entry[4];
    for (uint32_t i = 0; i < count; ++i) {
        if (in.Read(entry, entryBytes) != entryBytes)
            return kImportReadError;
        RGBQUAD& c = colours[first + i];
        // Map entries are shifted without filling the low bits, so 31 becomes 248 here, where
        // Widen5 gives 255 for pixels.
        if (entryBytes == 2) {
            const uint32_t word = uint32_t(entry[0]) | uint32_t(entry[1]) << 8;
            c = RGBQUAD{uint8_t((word & 31) << 3), uint8_t(((word >> 5) & 31) << 3),
                        uint8_t(((word >> 10) & 31) << 3), 0};
        } else {
            c = RGBQUAD{entry[0], entry[1], entry[2], 0};
        }
    }
    return kImportOk;
}

// Raw rows: 8- and 24-bit rows are copied as they stand, others converted pixel by pixel. A file that ends
// early leaves the rest zero.
void ReadRawRows(KTgaSource& in, QRVDibBlock& dib, int32_t width, int32_t height, int bytes, bool topFirst) {
    const int outBytes = bytes == 1 ? 1 : 3;
    std::vector<uint8_t> stored(size_t(width) * bytes);
    for (int32_t i = 0; i < height && !in.Ended(); ++i) {
        // A file stored bottom row first is turned over: with height 10, its first row goes to
        // Row(9) and its last to Row(0).
        uint8_t* row = dib.Row(topFirst ? i : height - 1 - i);
        if (bytes == outBytes) {
            in.Read(row, uint32_t(width) * bytes);
            continue;
        }
        const uint32_t got = in.Read(stored.data(), uint32_t(stored.size()));
        // The division drops a pixel cut off by the end of the file: 7 bytes at 4 per pixel give
        // one pixel.
        for (uint32_t x = 0; x < got / uint32_t(bytes); ++x)
            PutPixel(stored.data() + x * bytes, bytes, row + x * outBytes);
    }
}

// Run-length packets, which carry on from the end of one row into the next; the rest of a packet after
// the last row is dropped.
void ReadPacketRows(KTgaSource& in, QRVDibBlock& dib, int32_t width, int32_t height, int bytes,
                    bool topFirst) {
    const int outBytes = bytes == 1 ? 1 : 3;
    // Holds the repeated pixel of a run, and like left and run it lives outside the row loop so
    // that a packet can cross rows.
    uint8_t value[4];
    uint32_t left = 0; // pixels of the current packet still to place
    bool run = false;
    for (int32_t i = 0; i < height; ++i) {
        uint8_t* row = dib.Row(topFirst ? i : height - 1 - i);
        for (int32_t x = 0; x < width; ++x) {
            if (left == 0) {
                uint8_t h;
                if (in.Read(&h, 1) != 1)
                    return;
                // The low seven bits hold the count less one and the top bit marks a run: 0x83
                // means one value repeated for 4 pixels, 0x03 means 4 separate values.
                left = (h & 0x7Fu) + 1;
                run = (h & 0x80) != 0;
                if (run && in.Read(value, uint32_t(bytes)) != uint32_t(bytes))
                    return;
            }
            // A run's value was read once with its packet header, whereas a raw packet supplies a
            // new value for each pixel.
            if (!run && in.Read(value, uint32_t(bytes)) != uint32_t(bytes))
                return;
            PutPixel(value, bytes, row + size_t(x) * outBytes);
            --left;
        }
    }
}

} // namespace

uint16_t readTgaFile(QRVImportContext& context, KXFile& file) {
    if (context.size != QRVImportContext::kSize || context.path.GetLength() == 0)
        return kImportBadCall;
    KTgaSource in(file);
    uint8_t h[18];
    if (in.Read(h, 18) != 18)
        return kImportReadError;
    const int type = h[2];
    const int32_t width = LittleEndianValue<uint16_t>(h + 12), height = LittleEndianValue<uint16_t>(h + 14);
    // 15-bit pixels occupy two bytes, so they are treated as 16-bit; otherwise depth / 8 below
    // would give 1.
    const int depth = h[16] == 15 ? 16 : h[16];
    if (width < 2 || height < 2)
        return kImportBadTga;
    if (width > kMaxSide || height > kMaxSide)
        return kImportTooLarge;
    if (!Accepted(type, depth))
        return kImportBadTga;
    const bool trueColour = type == 2 || type == 10;
    QRVDibBlock dib;
    // Indexed and grey pictures both get the full 256-entry table that ReadColourMap fills; a
    // status other than 0 means failure.
    if (const uint16_t status = dib.Allocate(width, height, trueColour ? 24 : 8, trueColour ? 0 : 256))
        return status;
    // The first header byte is the length of the identification field, which lies between the
    // header and the colour map.
    if (!in.Skip(h[0]))
        return kImportReadError;
    if (const uint16_t status = ReadColourMap(in, h, type, dib.Colours()))
        return status;
    // This bit set means that the file stores the top row first.
    const bool topFirst = (h[17] & 0x20) != 0;
    const int bytes = depth / 8;
    if (type >= 9)
        ReadPacketRows(in, dib, width, height, bytes, topFirst);
    else
        ReadRawRows(in, dib, width, height, bytes, topFirst);
    // The context's result is set only here, after the rows are read, so each earlier return
    // leaves it untouched.
    context.result = dib.Release();
    return kImportOk;
}

uint16_t importTgaImage(const KXString& path, HGLOBAL& result) {
    return QRVRunContextImporter(path, readTgaFile, result);
}
