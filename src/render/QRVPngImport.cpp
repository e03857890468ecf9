/*
 * Decodes a PNG file into a packed DIB. One loop walks the chunks and keeps a stage that enforces
 * their order; the header has to come first because it allocates the DIB and the buffers that
 * later steps write to. Image data is handled as it arrives: each piece is inflated, cut into
 * rows, unfiltered against the row before and stored. Neither chunks nor inflated pieces need to
 * end at a row, so the position in the row and the pass is kept in the decoder between calls. A
 * file that ends inside its image data still yields the rows decoded so far.
 */
#include "render/QRVPngImport.h"

#include "render/QRVCrc32.h"
#include "render/QRVInflateState.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint32_t kPieceSize = 32767;
// Unfilter reads up to m_Bpp bytes before the row, so this must not be less than the widest pixel:
// four 16-bit samples, 8 bytes.
constexpr int kLeadBytes = 8; // zero bytes before every row, so that the left neighbour of byte 0 is 0
constexpr int32_t kMaxSide = 32768;

// The seven Adam7 passes: pixel k of a pass lies in column X0 + k * Dx, and its rows follow Y0 and
// Dy likewise. The second pass holds columns 4, 12, 20 and so on of rows 0, 8, 16.
constexpr int kPassX0[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassDx[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kPassY0[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kPassDy[7] = {8, 8, 8, 4, 4, 2, 2};

// Run compares stages with < and >=, so the values must keep rising in file order.
enum Stage { kNothing = 0, kHeaderSeen = 1, kPaletteSeen = 2, kTransparencySeen = 3, kImageSeen = 4 };

// How file pixels become DIB pixels: packed indices copied as they are, 2-bit values widened to nibbles,
// or whole-byte samples of which the first byte of each sample is kept.
enum class Layout { kPacked, kTwoBit, kSamples };

// PNG integers are big-endian.
uint32_t BigEndian32(const uint8_t* p) {
    // Each byte is widened before its shift, as a byte of 128 or more shifted by 24 would overflow
    // an int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool IsType(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Picks the neighbour nearest to a + b - c, where a is left, b above and c above left. The
// distances are reduced algebraically, and ties go to a, then b. For a = 10, b = 20, c = 15 they
// are 5, 5 and 0, so c is taken.
inline uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Runs forward in place, because each byte needs the already restored byte one pixel to its left.
// The index is signed so that the first pixel reaches back into the zero lead bytes.
template <int Bpp> void UnfilterPaeth(uint8_t* row, const uint8_t* prior, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        row[i] = uint8_t(row[i] + Paeth(row[int(i) - Bpp], prior[i], prior[int(i) - Bpp]));
}

// Decodes one picture: Run is called once, and Release hands over the DIB after Run has answered
// kImportOk.
class KPngDecoder {
public:
    explicit KPngDecoder(QRVImportReader& in) : m_In(in) {}

    uint16_t Run();
    HGLOBAL Release() { return m_Dib.Release(); }

private:
    uint16_t ReadHeader(uint32_t length, uint32_t& crc);
    uint16_t ReadPalette(uint32_t length, uint32_t& crc);
    uint16_t ReadTransparency(uint32_t length);
    // 0 when the chunk was read whole; kImportReadError when the file ended inside it.
    uint16_t ReadImageData(uint32_t length, uint32_t& crc);
    uint16_t Inflate(uint32_t length);
    uint16_t CutRows(const uint8_t* data, uint32_t length);
    void StartPass(int pass);
    bool Unfilter(uint8_t filter);
    void StoreRow(const uint8_t* row);
    void StoreSamples(const uint8_t* row, uint8_t* dib, int x0, int dx);

    QRVImportReader& m_In;
    QRVDibBlock m_Dib;
    QRVInflateState m_Inflater;
    std::unique_ptr<uint8_t[]> m_InBuffer, m_OutBuffer, m_RowBuffer, m_PriorBuffer;

    int32_t m_Width = 0, m_Height = 0;
    // m_FileBits counts the bits of a file pixel, m_Bpp its bytes rounded up to at least 1, and
    // m_DibBits the bits of a DIB pixel. RGB with 16-bit samples has 48, 6 and 24.
    int m_Depth = 0, m_ColourType = 0, m_FileBits = 0, m_Bpp = 0, m_DibBits = 0;
    bool m_Interlaced = false;
    Layout m_Layout = Layout::kPacked;
    // The table size is 0 for a 24-bit DIB. m_PaletteEntries is the count in the file, which may
    // be larger than the table.
    uint32_t m_TableSize = 0, m_PaletteEntries = 0;

    int m_Pass = 0;
    int32_t m_PassWidth = 0, m_PassRows = 0, m_Row = 0;
    // Both count the row's bytes without its filter byte.
    uint32_t m_RowBytes = 0, m_RowFilled = 0;
    bool m_HaveFilter = false;
    uint8_t m_Filter = 0;
    // Any of these ends the decoding. After the first two the remaining chunks are still read and
    // checked; a broken stream ends the import once its chunk's checksum has matched.
    bool m_RowsDone = false, m_StreamDone = false, m_StreamBroken = false;
};

uint16_t KPngDecoder::Run() {
    uint8_t signature[8];
    if (!m_In.ReadAll(signature, 8))
        return kImportReadError;
    if (std::memcmp(signature, kSignature, 8) != 0)
        return kImportBadPngHeader;
    int stage = kNothing;
    for (;;) {
        uint8_t head[8];
        // A file that stops between chunks is accepted once image data has been seen, even without
        // IEND.
        if (!m_In.ReadAll(head, 8))
            return stage >= kImageSeen ? kImportOk : kImportReadError;
        const uint32_t length = BigEndian32(head);
        const uint8_t* type = head + 4;
        uint32_t crc = QRVCrc32(0, type, 4);
        // critical says whether the checksum is compared. Chunks that are skipped do not go into
        // crc, so theirs cannot be.
        bool critical = true, last = false;
        uint16_t status = kImportOk;
        if (IsType(type, "IHDR")) {
            // A second header fails here too, as the stage has then moved on.
            status = stage != kNothing ? uint16_t(kImportPngOrder) : ReadHeader(length, crc);
            stage = kHeaderSeen;
        } else if (IsType(type, "PLTE")) {
            // Other chunks leave the stage alone, so they may stand between header and palette; a
            // second palette, or one after tRNS or IDAT, is refused.
            status = stage != kHeaderSeen ? uint16_t(kImportPngOrder) : ReadPalette(length, crc);
            stage = kPaletteSeen;
        } else if (IsType(type, "tRNS")) {
            critical = false;
            status = stage != kHeaderSeen && stage != kPaletteSeen ? uint16_t(kImportPngOrder)
                                                                   : ReadTransparency(length);
            stage = kTransparencySeen;
        } else if (IsType(type, "IDAT")) {
            if (stage == kNothing)
                return kImportPngNoHeader;
            stage = kImageSeen;
            status = ReadImageData(length, crc);
            if (status == kImportReadError)
                return kImportOk; // the file ends inside the image data: the rows so far are the picture
        } else if (IsType(type, "IEND")) {
            if (stage == kNothing)
                return kImportPngNoHeader;
            if (stage < kImageSeen)
                return kImportReadError;
            last = true;
            // The checksum of an empty IEND covers the type alone, which crc already holds. A
            // longer one is skipped unsummed and so not compared.
            critical = length == 0;
            if (!m_In.Skip(length))
                return kImportOk;
        } else {
            critical = false;
            if (!m_In.Skip(length))
                return kImportReadError;
        }
        if (status != kImportOk)
            return status;
        uint8_t stored[4];
        if (!m_In.ReadAll(stored, 4))
            return stage >= kImageSeen ? kImportOk : kImportReadError;
        if (critical && BigEndian32(stored) != crc)
            return kImportPngChecksum;
        // Broken compressed data still gives a picture of the rows before the break, but only
        // after the chunk's checksum has matched.
        if (last || m_StreamBroken)
            return kImportOk;
    }
}

uint16_t KPngDecoder::ReadHeader(uint32_t length, uint32_t& crc) {
    if (length != 13)
        return kImportPngHeaderLength;
    uint8_t h[13];
    if (!m_In.ReadAll(h, 13))
        return kImportReadError;
    crc = QRVCrc32(crc, h, 13);
    const uint32_t width = BigEndian32(h), height = BigEndian32(h + 4);
    m_Depth = h[8];
    m_ColourType = h[9];
    // The sides are compared while unsigned, so a value with the top bit set cannot turn negative
    // and pass.
    if (width < 1 || width > uint32_t(kMaxSide) || height < 1 || height > uint32_t(kMaxSide) || h[10] != 0 ||
        h[11] != 0 || h[12] > 1)
        return kImportBadPngHeader;
    m_Width = int32_t(width);
    m_Height = int32_t(height);
    m_Interlaced = h[12] == 1;
    const int d = m_Depth;
    // Stays 0 for an unknown colour type or a depth the type does not allow, and is refused below.
    int channels = 0;
    switch (m_ColourType) {
    case 0:
        channels = (d == 1 || d == 2 || d == 4 || d == 8 || d == 16) ? 1 : 0;
        // A DIB has no 2-bit format, so 2-bit pixels take a nibble each; 16-bit grey keeps 8 bits.
        m_DibBits = d == 1 ? 1 : d <= 4 ? 4 : 8;
        break;
    case 2:
        channels = (d == 8 || d == 16) ? 3 : 0;
        m_DibBits = 24;
        break;
    case 3:
        channels = (d == 1 || d == 2 || d == 4 || d == 8) ? 1 : 0;
        m_DibBits = d == 1 ? 1 : d <= 4 ? 4 : 8;
        break;
    case 4:
        channels = (d == 8 || d == 16) ? 2 : 0;
        m_DibBits = 8;
        break;
    case 6:
        channels = (d == 8 || d == 16) ? 4 : 0;
        m_DibBits = 24;
        break;
    default:
        break;
    }
    if (channels == 0)
        return kImportBadPngHeader;
    m_FileBits = d * channels;
    m_Bpp = (m_FileBits + 7) / 8;
    // The 2-bit case is tested first, since d < 8 would take it as packed.
    m_Layout = d == 2                               ? Layout::kTwoBit
               : d < 8 || (d == 8 && channels == 1) ? Layout::kPacked
                                                    : Layout::kSamples;
    m_TableSize = m_DibBits <= 8 ? 1u << m_DibBits : 0;
    if (const uint16_t status = m_Dib.Allocate(m_Width, m_Height, m_DibBits, m_TableSize))
        return status;
    // Grey pictures have no palette of their own, so an even ramp is made: depth 2 gives a step of
    // 85 and the greys 0, 85, 170 and 255. Depth 16 uses the 256 greys of its high byte.
    if (m_ColourType == 0 || m_ColourType == 4) {
        const uint32_t entries = 1u << std::min(d, 8);
        const uint32_t step = 255 / (entries - 1);
        for (uint32_t k = 0; k < entries; ++k) {
            const uint8_t v = uint8_t(k * step);
            m_Dib.Colours()[k] = RGBQUAD{v, v, v, 0};
        }
    }
    // Sized for the full width, which no interlace pass exceeds. The row buffers start zeroed, and
    // rows are written behind the lead bytes, so these stay 0 however often the buffers are
    // swapped.
    const uint64_t fullRow = (uint64_t(m_Width) * uint64_t(m_FileBits) + 7) / 8;
    m_InBuffer.reset(new (std::nothrow) uint8_t[kPieceSize]);
    m_OutBuffer.reset(new (std::nothrow) uint8_t[kPieceSize]);
    m_RowBuffer.reset(new (std::nothrow) uint8_t[fullRow + kLeadBytes + 1]());
    m_PriorBuffer.reset(new (std::nothrow) uint8_t[fullRow + kLeadBytes + 1]());
    if (!m_InBuffer || !m_OutBuffer || !m_RowBuffer || !m_PriorBuffer || m_Inflater.Start() != 0)
        return kImportNoMemory;
    // Comes after the allocations because it clears the prior row.
    StartPass(0);
    return kImportOk;
}

uint16_t KPngDecoder::ReadPalette(uint32_t length, uint32_t& crc) {
    // The limit of 768 also keeps the read inside the buffer below.
    if (length % 3 != 0 || length > 768)
        return kImportPngPalette;
    uint8_t rgb[768];
    if (!m_In.ReadAll(rgb, length))
        return kImportReadError;
    crc = QRVCrc32(crc, rgb, length);
    m_PaletteEntries = length / 3;
    // Entries beyond the DIB's table are dropped. For a 24-bit DIB the table size is 0, so the
    // palette is read and checked but not stored.
    const uint32_t kept = std::min(m_PaletteEntries, m_TableSize);
    for (uint32_t i = 0; i < kept; ++i)
        m_Dib.Colours()[i] = RGBQUAD{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
    return kImportOk;
}

uint16_t KPngDecoder::ReadTransparency(uint32_t length) {
    // The entries are not used; the length is checked before anything is read.
    if (m_ColourType == 4 || m_ColourType == 6)
        return kImportBadPngHeader;
    // Without a palette chunk the count is 0, so a tRNS chunk with any entries is refused.
    if (m_ColourType == 3 && length > m_PaletteEntries)
        return kImportPngPalette;
    return m_In.Skip(length) ? kImportOk : kImportReadError;
}

uint16_t KPngDecoder::ReadImageData(uint32_t length, uint32_t& crc) {
    uint32_t remaining = length;
    while (remaining > 0) {
        const uint32_t want = std::min(kPieceSize, remaining);
        const uint32_t got = m_In.Read(m_InBuffer.get(), want);
        crc = QRVCrc32(crc, m_InBuffer.get(), got);
        remaining -= got;
        // Once decoding has ended, the rest is still read and summed, so that the checksum and the
        // position of the next chunk hold.
        if (!m_RowsDone && !m_StreamDone && !m_StreamBroken && got > 0) {
            if (const uint16_t status = Inflate(got))
                return status;
        }
        // Tested after decoding, so the last bytes of a file cut short still add their rows.
        if (got < want)
            return kImportReadError;
    }
    return kImportOk;
}

// Inflates one piece of input through the fixed output buffer, in as many rounds as its output
// needs.
uint16_t KPngDecoder::Inflate(uint32_t length) {
    m_Inflater.SetInput(m_InBuffer.get(), length);
    for (;;) {
        m_Inflater.SetOutput(m_OutBuffer.get(), kPieceSize);
        const int result = m_Inflater.Run();
        const uint32_t produced = kPieceSize - m_Inflater.GetOutputRoom();
        // The rows are cut before the result is looked at, so bytes produced ahead of an error or
        // the stream's end are kept.
        if (const uint16_t status = CutRows(m_OutBuffer.get(), produced))
            return status;
        if (result == QRVInflateState::kStreamEnd) {
            m_StreamDone = true;
            return kImportOk;
        }
        if (result != QRVInflateState::kProgress) {
            m_StreamBroken = true;
            return kImportOk;
        }
        // A full output buffer may mean that more output is waiting, so used-up input ends the
        // loop only if room was left.
        if (m_RowsDone || (m_Inflater.GetInputLeft() == 0 && m_Inflater.GetOutputRoom() > 0))
            return kImportOk;
    }
}

void KPngDecoder::StartPass(int pass) {
    m_Pass = pass;
    if (!m_Interlaced) {
        m_PassWidth = m_Width;
        m_PassRows = m_Height;
        m_RowsDone = pass > 0;
    } else {
        // Passes without pixels have no bytes in the stream, not even filter bytes, so they are
        // stepped over. The sizes round up: width 10 gives the first pass 17 / 8 = 2 columns (0
        // and 8), while width 3 gives the second 6 / 8 = 0.
        for (; m_Pass < 7; ++m_Pass) {
            m_PassWidth = (kPassDx[m_Pass] + m_Width - kPassX0[m_Pass] - 1) / kPassDx[m_Pass];
            m_PassRows = (kPassDy[m_Pass] + m_Height - kPassY0[m_Pass] - 1) / kPassDy[m_Pass];
            if (m_PassWidth > 0 && m_PassRows > 0)
                break;
        }
        m_RowsDone = m_Pass >= 7;
    }
    if (m_RowsDone)
        return;
    m_Row = 0;
    m_RowBytes = uint32_t((uint64_t(m_PassWidth) * uint64_t(m_FileBits) + 7) / 8);
    m_RowFilled = 0;
    m_HaveFilter = false;
    // The first row of a pass is filtered against zeros, not against the last row of the pass
    // before.
    std::memset(m_PriorBuffer.get(), 0, m_RowBytes + kLeadBytes);
}

// Takes inflated bytes split at any point: a row is one filter byte and then m_RowBytes bytes, and
// an unfinished one waits in m_RowBuffer for the next call. Bytes after the last row are ignored.
uint16_t KPngDecoder::CutRows(const uint8_t* data, uint32_t length) {
    while (length > 0 && !m_RowsDone) {
        if (!m_HaveFilter) {
            m_Filter = *data++;
            --length;
            m_HaveFilter = true;
            continue;
        }
        const uint32_t n = std::min(length, m_RowBytes - m_RowFilled);
        std::memcpy(m_RowBuffer.get() + kLeadBytes + m_RowFilled, data, n);
        data += n;
        length -= n;
        m_RowFilled += n;
        if (m_RowFilled < m_RowBytes)
            break;
        if (!Unfilter(m_Filter))
            return kImportPngFilter;
        StoreRow(m_RowBuffer.get() + kLeadBytes);
        // The restored row becomes the prior one without a copy. StartPass has to follow the swap,
        // as it clears whichever buffer is then the prior one.
        std::swap(m_RowBuffer, m_PriorBuffer);
        m_RowFilled = 0;
        m_HaveFilter = false;
        if (++m_Row == m_PassRows)
            StartPass(m_Pass + 1);
    }
    return kImportOk;
}

bool KPngDecoder::Unfilter(uint8_t filter) {
    uint8_t* row = m_RowBuffer.get() + kLeadBytes;
    const uint8_t* prior = m_PriorBuffer.get() + kLeadBytes;
    const uint32_t n = m_RowBytes;
    const int bpp = m_Bpp;
    switch (filter) {
    case 0:
        return true;
    case 1:
        // The first pixel has only zeros to its left and is already right.
        for (uint32_t i = uint32_t(bpp); i < n; ++i)
            row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (uint32_t i = 0; i < n; ++i)
            row[i] = uint8_t(row[i] + prior[i]);
        return true;
    case 3:
        // The sum is an int and keeps its ninth bit: left 200 and above 101 give 301 >> 1 = 150.
        for (uint32_t i = 0; i < n; ++i)
            row[i] = uint8_t(row[i] + ((row[int(i) - bpp] + prior[i]) >> 1));
        return true;
    case 4:
        // The allowed formats have pixels of 1, 2, 3, 4, 6 or 8 bytes, so the default case is 8. A
        // constant size lets each loop be compiled for its own offset.
        switch (bpp) {
        case 1:
            UnfilterPaeth<1>(row, prior, n);
            break;
        case 2:
            UnfilterPaeth<2>(row, prior, n);
            break;
        case 3:
            UnfilterPaeth<3>(row, prior, n);
            break;
        case 4:
            UnfilterPaeth<4>(row, prior, n);
            break;
        case 6:
            UnfilterPaeth<6>(row, prior, n);
            break;
        default:
            UnfilterPaeth<8>(row, prior, n);
            break;
        }
        return true;
    default:
        return false;
    }
}

void KPngDecoder::StoreRow(const uint8_t* row) {
    const int32_t y = m_Interlaced ? kPassY0[m_Pass] + m_Row * kPassDy[m_Pass] : m_Row;
    const int x0 = m_Interlaced ? kPassX0[m_Pass] : 0;
    const int dx = m_Interlaced ? kPassDx[m_Pass] : 1;
    uint8_t* dib = m_Dib.Row(y);
    switch (m_Layout) {
    case Layout::kPacked:
        // With dx 1 the pass starts at column 0, and file and DIB both put the leftmost pixel in
        // the high bits, so the bytes match.
        if (dx == 1) {
            std::memcpy(dib, row, m_RowBytes);
            return;
        }
        // Pixels below 8 bits are ORed in, which relies on the DIB's bits starting at 0 and each
        // pixel being stored once. In the second pass pixel 1 goes to column 12: at depth 4 it
        // moves from the low nibble of row[0] to the high nibble of dib[6].
        for (int32_t k = 0, x = x0; k < m_PassWidth; ++k, x += dx) {
            if (m_Depth == 8) {
                dib[x] = row[k];
            } else if (m_Depth == 4) {
                const uint8_t v = (row[k >> 1] >> ((k & 1) ? 0 : 4)) & 0x0F;
                dib[x >> 1] = uint8_t(dib[x >> 1] | (v << ((x & 1) ? 0 : 4)));
            } else {
                const uint8_t v = (row[k >> 3] >> (7 - (k & 7))) & 1;
                dib[x >> 3] = uint8_t(dib[x >> 3] | (v << (7 - (x & 7))));
            }
        }
        return;
    case Layout::kTwoBit:
        for (int32_t k = 0, x = x0; k < m_PassWidth; ++k, x += dx) {
            // Pixel 5 lies in bits 5 and 4 of row[1]; when not interlaced it goes to the low
            // nibble of dib[2].
            const uint8_t v = (row[k >> 2] >> (6 - 2 * (k & 3))) & 3;
            dib[x >> 1] = uint8_t(dib[x >> 1] | (v << ((x & 1) ? 0 : 4)));
        }
        return;
    case Layout::kSamples:
        StoreSamples(row, dib, x0, dx);
        return;
    }
}

void KPngDecoder::StoreSamples(const uint8_t* row, uint8_t* dib, int x0, int dx) {
    const int sample = m_Depth / 8; // bytes of one sample; its first byte is kept
    const int step = m_Bpp;
    const int32_t count = m_PassWidth;
    // A grey pixel starts with the high byte of its grey sample; stepping by whole pixels passes
    // over the low byte and any alpha.
    if (m_DibBits == 8) {
        for (int32_t k = 0; k < count; ++k)
            dib[x0 + k * dx] = row[k * step];
        return;
    }
    if (step == 3 && dx == 1) {
        for (int32_t k = 0; k < count; ++k) {
            dib[3 * k] = row[3 * k + 2];
            dib[3 * k + 1] = row[3 * k + 1];
            dib[3 * k + 2] = row[3 * k];
        }
        return;
    }
    // Samples are stored red first in the file and blue first in the DIB. With 16-bit RGBA, blue
    // comes from s[4], green from s[2] and red from s[0], and alpha is not read.
    for (int32_t k = 0; k < count; ++k) {
        const uint8_t* s = row + k * step;
        uint8_t* d = dib + 3 * (x0 + k * dx);
        d[0] = s[2 * sample];
        d[1] = s[sample];
        d[2] = s[0];
    }
}

} // namespace

uint16_t readPngFile(QRVImportContext& context, KXFile& file) {
    if (context.size != QRVImportContext::kSize || context.path.GetLength() == 0)
        return kImportBadCall;
    QRVImportReader in(file);
    KPngDecoder decoder(in);
    if (const uint16_t status = decoder.Run())
        return status;
    // The result is set only after a successful run; on any other status it keeps its value.
    context.result = decoder.Release();
    return kImportOk;
}

uint16_t importPngImage(const KXString& path, HGLOBAL& result) {
    return QRVRunContextImporter(path, readPngFile, result);
}
