/*
 * Turns a BMP file into a bottom-up packed DIB in global memory. ReadHeaders brings each header
 * size it accepts to one 40-byte form, IsDrawable refuses combinations the later steps cannot
 * handle, and ReadBmp checks the sizes, reads the pixels and picks a path. Run-length data goes
 * through DecodeRle, 16-bit and unusual bit-field pixels through WidenBitFields, and anything else
 * is handed over as read, turned over first when the file stores it top-down. The picture handle
 * stays null unless the status is kImportOk.
 */
#include "render/QRVBmpImport.h"

#include "qrvfile/KXWin32File.h"
#include "render/QRVDIB.h"
#include "render/QRVImportContext.h"

#include <algorithm>
#include <cstring>

namespace {

// What ReadHeaders learns about the file. The masks stay zero unless the compression is
// BI_BITFIELDS; ReadBmp fills them in for plain 16-bit pictures. core marks the 12-byte header,
// whose table entries take three bytes instead of four and which carries no image size.
struct BmpInfo {
    BITMAPINFOHEADER header{};
    uint32_t dataOffset = 0;
    uint32_t masks[3] = {};
    uint32_t colours = 0; // entries in the file
    bool core = false;
};

// The header of the file as a 40-byte information header plus its bit-field masks; false for anything
// that is not a BMP of a header size we read.
bool ReadHeaders(QRVImportReader& in, BmpInfo& info, RGBQUAD* table) {
    uint8_t file[14], sizeBytes[4];
    if (!in.ReadAll(file, 14) || file[0] != 'B' || file[1] != 'M' || !in.ReadAll(sizeBytes, 4))
        return false;
    info.dataOffset = LittleEndianValue<uint32_t>(file + 10);
    const uint32_t headerSize = LittleEndianValue<uint32_t>(sizeBytes);
    BITMAPINFOHEADER& h = info.header;
    uint8_t rest[120];
    // The 12-byte header has unsigned 16-bit sides, so such a picture is never top-down. The
    // fields not set here stay zero from the initialiser, which makes the compression BI_RGB.
    if (headerSize == 12) {
        if (!in.ReadAll(rest, 8))
            return false;
        info.core = true;
        h.biWidth = LittleEndianValue<uint16_t>(rest);
        h.biHeight = LittleEndianValue<uint16_t>(rest + 2);
        h.biPlanes = LittleEndianValue<uint16_t>(rest + 4);
        h.biBitCount = LittleEndianValue<uint16_t>(rest + 6);
    } else if (headerSize == 40 || headerSize == 108 || headerSize == 124) {
        if (!in.ReadAll(rest, headerSize - 4))
            return false;
        // The size field was read on its own, so the other 36 bytes land 4 bytes into the
        // structure. The larger headers begin with the same 40 bytes, and their masks follow at
        // rest + 36.
        std::memcpy(reinterpret_cast<uint8_t*>(&h) + 4, rest, 36);
        if (h.biCompression == BI_BITFIELDS) {
            if (headerSize > 40) {
                for (int i = 0; i < 3; ++i)
                    info.masks[i] = LittleEndianValue<uint32_t>(rest + 36 + 4 * i);
            } else {
                // With a 40-byte header the masks are not part of it but follow it in the file, so
                // they take a read of their own.
                uint8_t masks[12];
                if (!in.ReadAll(masks, 12))
                    return false;
                for (int i = 0; i < 3; ++i)
                    info.masks[i] = LittleEndianValue<uint32_t>(masks + 4 * i);
            }
        }
    } else {
        return false;
    }
    h.biSize = sizeof(BITMAPINFOHEADER);
    const int bits = h.biBitCount;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        // Zero means a full table, and a count above what the depth can address is cut to it,
        // which also keeps the reads within 256 entries. At 4 bits a biClrUsed of 0 or 300 gives
        // 16, and one of 10 gives 10.
        info.colours = info.core || h.biClrUsed < 1 || h.biClrUsed > full ? full : h.biClrUsed;
    }
    const uint32_t entrySize = info.core ? 3 : 4;
    uint8_t entries[256 * 4];
    if (!in.ReadAll(entries, info.colours * entrySize))
        return false;
    for (uint32_t i = 0; i < info.colours; ++i) {
        const uint8_t* e = entries + i * entrySize;
        table[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    return true;
}

// Run-length pictures must have the depth their coding is made for and a positive height, because
// DecodeRle fills rows from the bottom. Elsewhere a negative height is allowed and means top-down.
bool IsDrawable(const BITMAPINFOHEADER& h) {
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (h.biWidth < 1 || h.biHeight == 0 || h.biCompression > BI_BITFIELDS)
        return false;
    if (h.biCompression == BI_RLE8 && (bits != 8 || h.biHeight < 0))
        return false;
    if (h.biCompression == BI_RLE4 && (bits != 4 || h.biHeight < 0))
        return false;
    if (h.biCompression == BI_BITFIELDS && bits != 16 && bits != 32)
        return false;
    return true;
}

// Writes run-length pixels: rows from the bottom of a bottom-up DIB, a pixel past a row's end carrying on
// at the start of the next row up.
class KRunWriter {
public:
    KRunWriter(QRVDIB& target, int bits)
        : m_Bits(target.GetBits()), m_Stride(target.GetStride()), m_Width(target.GetWidth()),
          m_Height(target.GetHeight()), m_Depth(bits) {}

    bool Full() const { return m_Y >= m_Height; }
    // Pixels between the writing position and the end of the picture. After a full row m_X equals
    // m_Width and the row counts as used up: 10 by 4 at x 10 of row 1 leaves 20.
    int64_t Left() const { return Full() ? 0 : int64_t(m_Height - m_Y) * m_Width - std::min(m_X, m_Width); }
    void Put(uint8_t value) {
        // The step to the next row waits until another pixel comes, so a row that is filled
        // exactly and then closed by an end-of-line code moves up once, not twice.
        if (m_X >= m_Width) {
            m_X = 0;
            ++m_Y;
        }
        if (m_Y >= m_Height)
            return;
        uint8_t* row = m_Bits + uint64_t(m_Y) * m_Stride;
        // At 4 bits two pixels share a byte, the left one in the high half, and writing one must
        // keep the other.
        if (m_Depth == 8)
            row[m_X] = value;
        else
            row[m_X >> 1] =
                uint8_t((m_X & 1) ? (row[m_X >> 1] & 0xF0) | value : (row[m_X >> 1] & 0x0F) | (value << 4));
        ++m_X;
    }
    void EndOfLine() {
        m_X = 0;
        ++m_Y;
    }
    void Move(int dx, int dy) {
        m_X += dx;
        m_Y += dy;
        if (m_X > m_Width) {
            m_X = m_Width; // a delta past the row's end goes no further than the edge
        }
    }

private:
    uint8_t* m_Bits;
    uint32_t m_Stride;
    int32_t m_Width, m_Height;
    int m_Depth;
    int32_t m_X = 0, m_Y = 0;
};

// Reads codes as byte pairs until the data, the picture or an end code stops it. A first byte
// above zero is a run of the second; after a zero the second is a command: 0 ends the row, 1 ends
// the picture, 2 moves by the next two bytes, and 3 or more copies that many literal pixels.
void DecodeRle(const uint8_t* data, uint32_t length, QRVDIB& target, int bits) {
    if (target.IsEmpty())
        return;
    KRunWriter out(target, bits);
    uint32_t i = 0;
    while (i + 1 < length && !out.Full()) {
        const uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            if (count > out.Left())
                continue; // a run larger than what is left is dropped
            // At 4 bits a run alternates the halves of its byte, high half first: count 5 with
            // 0x3A writes 3, A, 3, A, 3.
            for (int k = 0; k < count; ++k)
                out.Put(bits == 8 ? value : (k & 1) ? value & 0x0F : value >> 4);
            continue;
        }
        if (value == 0) {
            out.EndOfLine();
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (i + 1 >= length)
                return;
            out.Move(data[i], data[i + 1]);
            i += 2;
        } else {
            // Literal pixels are padded to an even number of bytes: at 4 bits a value of 5 takes 3
            // bytes and skips 1 more. If the data or the picture has no room for them all,
            // decoding ends here.
            const uint32_t bytes = bits == 8 ? value : (value + 1u) / 2;
            if (value > out.Left() || i + bytes > length)
                return;
            for (int k = 0; k < value; ++k)
                out.Put(bits == 8 ? data[i + k] : (k & 1) ? data[i + k / 2] & 0x0F : data[i + k / 2] >> 4);
            i += bytes + (bytes & 1);
        }
    }
}

// 8-8-8 at 32 bits is what a plain picture of that depth holds. Sixteen-bit pictures are always widened:
// the screen's own reading of 5-bit channels (shifted left) would show full intensity as 248.
bool IsPlainLayout(int bits, const uint32_t* masks) {
    return bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF;
}

// One bit-field mask taken apart: shift is its lowest set bit and max its largest value. Of rounds
// as it scales, so with 0x7C00 (shift 10, max 31) a field of 31 becomes 255 and one of 16 becomes
// 132. An empty mask has max 0 and yields 0 without dividing.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m) {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        max = m >> shift;
    }
    uint8_t Of(uint32_t pixel) const {
        if (!max)
            return 0;
        return uint8_t((uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

// A bit-field picture widened to 24 bits, each channel scaled from its mask's range to 0..255.
uint16_t WidenBitFields(const BITMAPINFOHEADER& h, const uint8_t* pixels, const uint32_t* masks,
                        QRVDibBlock& to) {
    if (const uint16_t status = to.Allocate(h.biWidth, h.biHeight, 24, 0, GMEM_FIXED))
        return status;
    to.Header()->biXPelsPerMeter = h.biXPelsPerMeter;
    to.Header()->biYPelsPerMeter = h.biYPelsPerMeter;
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    const uint32_t fromStride = QRVDIB::Stride(h.biWidth, h.biBitCount);
    // The height must be positive and the rows bottom-up by now; ReadBmp passes the header it has
    // already corrected.
    for (int32_t y = 0; y < h.biHeight; ++y) {
        const uint8_t* s = pixels + uint64_t(y) * fromStride;
        uint8_t* d = to.Bits() + uint64_t(y) * to.Stride();
        for (int32_t x = 0; x < h.biWidth; ++x) {
            const uint32_t pixel = h.biBitCount == 16 ? LittleEndianValue<uint16_t>(s + 2 * x)
                                                      : LittleEndianValue<uint32_t>(s + 4 * x);
            d[3 * x] = blue.Of(pixel);
            d[3 * x + 1] = green.Of(pixel);
            d[3 * x + 2] = red.Of(pixel);
        }
    }
    return kImportOk;
}

// Swaps rows in pairs from the outside in; with an odd height the middle row stays where it is.
void TurnOver(uint8_t* bits, uint32_t stride, int32_t height) {
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = bits + uint64_t(top) * stride;
        uint8_t* b = bits + uint64_t(bottom) * stride;
        std::swap_ranges(a, a + stride, b);
    }
}

uint16_t ReadBmp(KXFile& file, HGLOBAL& picture) {
    QRVImportReader in(file);
    BmpInfo info;
    RGBQUAD table[256] = {};
    if (!ReadHeaders(in, info, table) || !IsDrawable(info.header))
        return kImportNotBmp;
    BITMAPINFOHEADER& h = info.header;
    const int bits = h.biBitCount;
    const int32_t height = QRVDIB::AbsHeight(h);
    if (h.biWidth > QRVDIB::kMaxSide || height > QRVDIB::kMaxSide)
        return kImportTooLarge;
    const bool runLength = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    const uint64_t plainSize = uint64_t(QRVDIB::Stride(h.biWidth, bits)) * uint64_t(height);
    if (plainSize > QRVDIB::kMaxBytes)
        return kImportTooLarge;
    // Coded data may well be smaller than the picture, so a run-length size stands as given. For
    // the others it is raised to the plain size, because the rows are later read at full length.
    uint64_t imageSize = h.biSizeImage != 0 && !info.core ? h.biSizeImage : plainSize;
    if (!runLength)
        imageSize = std::max(imageSize, plainSize);
    // Pixel data past what the file holds could only be read short: refused before anything is allocated.
    const uint32_t fileSize = in.Size();
    // The offset is compared first so that the subtraction cannot wrap below zero.
    if (info.dataOffset > fileSize || imageSize > fileSize - info.dataOffset)
        return kImportNotBmp;

    // The table gets the full size for the depth even if the file holds fewer entries, because
    // biClrUsed is set to 0 below and the pixels are then expected after all 1 << bits entries. At
    // 4 bits they start at 40 + 64 = 104.
    const uint32_t tableSize = bits <= 8 ? 1u << bits : 0;
    QRVDibBlock block;
    const uint64_t headerAndTable = sizeof(BITMAPINFOHEADER) + uint64_t(tableSize) * sizeof(RGBQUAD);
    if (const uint16_t status = block.AllocateBytes(headerAndTable + imageSize, GMEM_FIXED))
        return status;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    h.biPlanes = 1;
    std::memcpy(block.Header(), &h, sizeof h);
    std::memcpy(block.Colours(), table, info.colours * sizeof(RGBQUAD));
    uint8_t* pixels = block.Memory() + headerAndTable;
    if (imageSize > 0xFFFFFFFFu || !in.Seek(info.dataOffset) || !in.ReadAll(pixels, uint32_t(imageSize)))
        return kImportNotBmp;

    if (runLength) {
        QRVDibBlock plain;
        if (const uint16_t status = plain.Allocate(h.biWidth, height, bits, tableSize, GMEM_FIXED))
            return status;
        std::memcpy(plain.Colours(), table, tableSize * sizeof(RGBQUAD));
        plain.Header()->biClrUsed = plain.Header()->biClrImportant = 0;
        QRVDIB target(plain.Header(), plain.Bits());
        if (h.biCompression == BI_RLE8)
            decodeBmpRle8(pixels, uint32_t(imageSize), target);
        else
            decodeBmpRle4(pixels, uint32_t(imageSize), target);
        picture = plain.Release();
        return kImportOk;
    }
    BITMAPINFOHEADER& out = *block.Header();
    out.biSizeImage = uint32_t(plainSize);
    if (h.biHeight < 0) {
        TurnOver(pixels, QRVDIB::Stride(h.biWidth, bits), height);
        out.biHeight = height;
    }
    // Plain 16-bit pixels are 5-5-5, so they get those masks and take the same way as bit fields.
    if (bits == 16 && h.biCompression == BI_RGB) {
        info.masks[0] = 0x7C00;
        info.masks[1] = 0x03E0;
        info.masks[2] = 0x001F;
    }
    if (bits == 16 || h.biCompression == BI_BITFIELDS) {
        // The block has no place for masks, so its header must not leave as BI_BITFIELDS: a layout
        // equal to the plain 32-bit one is only relabelled, any other is widened.
        if (IsPlainLayout(bits, info.masks)) {
            out.biCompression = BI_RGB;
        } else {
            QRVDibBlock wide;
            if (const uint16_t status = WidenBitFields(out, pixels, info.masks, wide))
                return status;
            picture = wide.Release();
            return kImportOk;
        }
    }
    picture = block.Release();
    return kImportOk;
}

} // namespace

void decodeBmpRle8(const uint8_t* data, uint32_t length, QRVDIB& target) {
    DecodeRle(data, length, target, 8);
}

void decodeBmpRle4(const uint8_t* data, uint32_t length, QRVDIB& target) {
    DecodeRle(data, length, target, 4);
}

int readBmpFile(KXFile& file, HGLOBAL& picture, uint16_t& status) {
    picture = HGLOBAL();
    status = ReadBmp(file, picture);
    return status == kImportOk ? 1 : 0;
}

int importBmpImage(const KXString& path, HGLOBAL& picture, uint16_t& status) {
    picture = HGLOBAL();
    KXWin32File file(path);
    if (!file.Open(KXFile::kRead)) {
        status = kImportCannotOpen;
        return 0;
    }
    const int ok = readBmpFile(file, picture, status);
    file.Close();
    return ok;
}
