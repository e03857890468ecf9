/*
 * Reads a chunked picture from a resource and paints its frames into one bitmap that is kept from
 * frame to frame. Open parses the header and the table of frame offsets and creates the bitmaps;
 * ReadFrame then fetches one frame through ReadBytes and gives its rectangles to PaintRect, which
 * passes them on as raw rows or as runs. A rectangle changes only the pixels it covers, so the
 * picture depends on the frames read before it. Open has to succeed before ReadFrame can.
 */
#include "render/QRVInternalImageDecoder.h"

#include "interfaces/QRVApp.h"
#include "render/QRVImportContext.h"
#include "resources/QRVResourceManager.h"

#include <algorithm>
#include <cstring>

namespace {

// The top bit of an index entry is not part of the offset.
constexpr uint32_t kOffsetMask = 0x7FFFFFFFu;

bool TagIs(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

// The smallest number of bits, at least 1, that can number p colours.
int IndexBits(uint32_t p) {
    // Five colours need 3 bits, since 1 << 2 is only 4; one or two colours need 1.
    int k = 1;
    while ((1u << k) < p)
        ++k;
    return k;
}

// Reads indices of k bits, most significant first, across byte boundaries.
class KBitReader {
public:
    KBitReader(const uint8_t* data, uint32_t length) : m_Data(data), m_Length(length) {}
    // False when the data ends.
    bool Read(int k, uint32_t& value) {
        // With k = 3, the byte 10110000 gives 5 and then 4.
        value = 0;
        for (int i = 0; i < k; ++i) {
            if (m_Byte >= m_Length)
                return false;
            value = (value << 1) | ((m_Data[m_Byte] >> (7 - m_Bit)) & 1);
            if (++m_Bit == 8) {
                m_Bit = 0;
                ++m_Byte;
            }
        }
        return true;
    }
    // The next whole byte after the indices.
    uint32_t End() const { return m_Byte + (m_Bit ? 1 : 0); }

private:
    const uint8_t* m_Data;
    uint32_t m_Length;
    uint32_t m_Byte = 0;
    int m_Bit = 0;
};

// Pixels of a rectangle filled row by row; only those inside the frame bitmap are written.
class KRectWriter {
public:
    // The right and bottom edges are exclusive, and left must be less than right. The frame is
    // held by reference and has to outlive the writer.
    KRectWriter(const QRVDIB& frame, int32_t left, int32_t top, int32_t right, int32_t bottom, int bytes)
        : m_Frame(frame), m_Left(left), m_Right(right), m_Bottom(bottom), m_Bytes(bytes), m_X(left),
          m_Y(top) {}

    bool Done() const { return m_Y >= m_Bottom; }
    void Put(const uint8_t* pixel) {
        if (Done())
            return;
        // A pixel outside the frame is dropped, but the position still advances, so the data stays
        // in step with the rectangle.
        if (uint8_t* to = m_Frame.GetPixelAddress(m_X, m_Y))
            std::memcpy(to, pixel, size_t(m_Bytes));
        if (++m_X >= m_Right) {
            m_X = m_Left;
            ++m_Y;
        }
    }

private:
    const QRVDIB& m_Frame;
    int32_t m_Left, m_Right, m_Bottom;
    int m_Bytes;
    int32_t m_X, m_Y;
};

} // namespace

QRVInternalImageDecoder::QRVInternalImageDecoder(uint32_t resource, COLORREF key)
    : m_Resource(resource), m_Key(key) {}

QRVInternalImageDecoder::~QRVInternalImageDecoder() {
    Close();
}

// A manager set on the decoder goes before the application's.
QRVResourceManager* QRVInternalImageDecoder::Manager() const {
    if (m_Manager)
        return m_Manager;
    return g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
}

void QRVInternalImageDecoder::Close() {
    m_Header.clear();
    m_Index.clear();
    m_FrameCount = m_FrameTime = 0;
    // No frame is painted any more; a stale number would make ReadFrame return early over a new,
    // empty bitmap.
    m_Current = -1;
    m_LastRectCount = m_LastFrameTime = 0;
    m_Frame.reset();
    m_Mask.reset();
    m_ItemSize = m_Base = 0;
}

const BITMAPINFOHEADER* QRVInternalImageDecoder::GetBitmapInfo() const {
    return m_Header.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_Header.data());
}

void QRVInternalImageDecoder::GetFrameInfo(uint32_t& frameCount, uint32_t& frameTime) const {
    frameCount = m_FrameCount;
    frameTime = m_FrameTime;
}

bool QRVInternalImageDecoder::ReadBytes(uint32_t offset, uint32_t size, std::vector<uint8_t>& out) const {
    QRVResourceManager* manager = Manager();
    QRVResource* resource = manager ? manager->FindResource(m_Resource) : nullptr;
    if (!resource || size == 0)
        return false;
    const uint32_t handle =
        manager->GetBlockHandle(m_Resource, resource->GetKey0(), resource->GetKey1(), offset, size, true);
    if (!handle || !manager->LockBlock(handle))
        return false;
    void* memory = nullptr;
    uint32_t blockSize = 0, blockOffset = 0;
    // The block may start before the wanted range and be larger. For offset 1000 and size 50 in a
    // block at 512, the copy starts 488 bytes in, and 488 + 50 must not exceed the block size. The
    // sum is made in 64 bits so that it cannot wrap.
    bool ok = manager->GetBlockInfo(handle, memory, blockSize, blockOffset) && memory &&
              blockOffset <= offset && uint64_t(offset - blockOffset) + size <= blockSize;
    if (ok)
        out.assign(static_cast<uint8_t*>(memory) + (offset - blockOffset),
                   static_cast<uint8_t*>(memory) + (offset - blockOffset) + size);
    // The bytes have been copied out, so the lock is given back on success and failure alike.
    manager->UnlockBlock(handle);
    return ok;
}

uint32_t QRVInternalImageDecoder::ItemSize() const {
    QRVResourceManager* manager = Manager();
    return manager ? manager->GetResourceSize(m_Resource) : 0;
}

bool QRVInternalImageDecoder::Open(bool readWhole) {
    Close();
    const uint32_t size = ItemSize();
    if (size == 0 || size == QRVResource::kUnknownSize)
        return false;
    std::vector<uint8_t> bytes;
    // A short first read is enough when it reaches the tag and length of the index, because
    // ParseHeader fetches the index entries itself. Close drops whatever a failed parse has
    // already set.
    if (!ReadBytes(0, readWhole ? size : std::min(size, kHeaderReadSize), bytes) || !ParseHeader(bytes)) {
        Close();
        return false;
    }
    return true;
}

bool QRVInternalImageDecoder::ParseHeader(const std::vector<uint8_t>& bytes) {
    const uint32_t got = uint32_t(bytes.size());
    const uint8_t* b = bytes.data();
    if (got < 64 || !TagIs(b, "QRVI") || !TagIs(b + 8, "HDR "))
        return false;
    // The stored length leaves out the tag and the length field, hence the 8; the sum is capped to
    // fit 32 bits.
    m_ItemSize = uint32_t(std::min<uint64_t>(uint64_t(LittleEndianValue<uint32_t>(b + 4)) + 8, 0xFFFFFFFFu));
    const uint32_t h = LittleEndianValue<uint32_t>(b + 12);
    // The chunk holds at least the frame count, the frame time and the 40-byte bitmap header, 48
    // bytes in all.
    if (h < 48 || h > got)
        return false;
    m_FrameCount = LittleEndianValue<uint32_t>(b + 16);
    m_FrameTime = LittleEndianValue<uint32_t>(b + 20);
    BITMAPINFOHEADER header;
    std::memcpy(&header, b + 24, sizeof header);
    // Zero colours used means a full palette at 8 bits or less, so 8 bits give 256 entries.
    uint32_t colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8)
        colours = 1u << header.biBitCount;
    if (header.biSize != 40 || colours > 256 || !QRVDIB::IsAcceptable(header) || header.biWidth < 1 ||
        header.biHeight == 0 || header.biCompression != BI_RGB || 4 * colours + 48 >= got - 16 ||
        4 * colours + 48 > h)
        return false;
    // Header and palette are kept together, as a packed bitmap header expects them.
    m_Header.assign(b + 24, b + 24 + 40 + 4 * colours);

    // The header's data starts at 16. With 256 colours and nothing further, h is 48 + 1024 = 1072
    // and the index chunk is at 1088.
    const uint64_t indexAt = 16 + uint64_t(h);
    if (indexAt + 8 > got || !TagIs(b + indexAt, "INDX"))
        return false;
    const uint32_t indexLength = LittleEndianValue<uint32_t>(b + indexAt + 4) & ~3u;
    if (indexLength == 0 || indexAt + 8 + indexLength > m_ItemSize)
        return false;
    std::vector<uint8_t> index;
    if (!ReadBytes(uint32_t(indexAt + 8), indexLength, index))
        return false;
    m_Index.resize(indexLength / 4);
    for (size_t i = 0; i < m_Index.size(); ++i)
        m_Index[i] = LittleEndianValue<uint32_t>(index.data() + 4 * i) & kOffsetMask;
    // Frame offsets count from the first byte after the index.
    m_Base = uint32_t(indexAt + 8 + indexLength);

    m_Frame = std::make_unique<QRVDIB>(reinterpret_cast<const BITMAPINFOHEADER*>(m_Header.data()));
    if (m_Frame->IsEmpty())
        return false;
    if (m_Key != kNoKey) {
        m_Mask = std::make_unique<QRVDIB>();
        m_Mask->CreateMask(m_Frame->GetHeader());
        if (m_Mask->IsEmpty())
            return false;
    }
    return true;
}

bool QRVInternalImageDecoder::ReadFrame(int32_t n) {
    if (n == m_Current && n >= 0)
        return true;
    // A frame ends where the next begins, so frame n needs entry n + 1 too: three entries bound
    // two frames.
    if (n < 0 || uint32_t(n) >= m_FrameCount || !m_Frame || size_t(n) + 1 >= m_Index.size())
        return false;
    const uint32_t start = m_Index[size_t(n)], end = m_Index[size_t(n) + 1];
    if (end < start || uint64_t(m_Base) + end > m_ItemSize)
        return false;
    std::vector<uint8_t> frame;
    // A frame of no bytes is allowed and leaves the picture as it was.
    if (end > start && !ReadBytes(m_Base + start, end - start, frame))
        return false;
    const uint8_t* f = frame.data();
    const uint32_t length = uint32_t(frame.size());
    if (length >= 24 && TagIs(f, "FRAM") && TagIs(f + 8, "FHDR") &&
        LittleEndianValue<uint32_t>(f + 12) == 8) {
        m_LastRectCount = LittleEndianValue<uint32_t>(f + 16);
        m_LastFrameTime = LittleEndianValue<uint32_t>(f + 20);
        uint32_t at = 24;
        // The test leaves at least 8 bytes after at, so the subtraction below cannot wrap.
        for (uint32_t r = 0; r < m_LastRectCount && at + 8 <= length; ++r) {
            const uint32_t c = LittleEndianValue<uint32_t>(f + at + 4);
            if (c > length - at - 8)
                break;
            const bool raw = TagIs(f + at, "BMP "), coded = TagIs(f + at, "BMPC");
            // The first 8 bytes are the rectangle's edges, so pixel data must follow them. Chunks
            // with other tags are stepped over.
            if ((raw && c >= 9) || (coded && c > 8))
                PaintRect(f + at + 8, c, coded);
            at += 8 + c;
        }
    }
    m_Current = n;
    // The mask is made from the whole picture, so it has to wait until the rectangles are painted.
    if (m_Mask)
        m_Mask->BuildMask(*m_Frame, m_Key);
    return true;
}

void QRVInternalImageDecoder::PaintRect(const uint8_t* chunk, uint32_t length, bool runCoded) {
    // Edges are signed 16-bit values: 0xFFFF is -1, so a rectangle may start outside the frame.
    const int32_t left = int16_t(LittleEndianValue<uint16_t>(chunk)),
                  top = int16_t(LittleEndianValue<uint16_t>(chunk + 2));
    const int32_t right = int16_t(LittleEndianValue<uint16_t>(chunk + 4)),
                  bottom = int16_t(LittleEndianValue<uint16_t>(chunk + 6));
    if (top >= bottom || left >= right)
        return;
    if (runCoded)
        PaintRuns(left, top, right, bottom, chunk + 8, length - 8);
    else
        PaintRaw(left, top, right, bottom, chunk + 8, length - 8);
}

void QRVInternalImageDecoder::PaintRaw(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       const uint8_t* data, uint32_t length) {
    const QRVDIB& frame = *m_Frame;
    const int bits = frame.GetBitCount();
    // Rows in the data are padded to whole bytes only: five pixels of 24 bits take 15 bytes,
    // against 16 in a bitmap row.
    const uint64_t rowBytes = (uint64_t(right - left) * uint64_t(bits) + 7) / 8;
    const int64_t firstByte = int64_t(left) * bits / 8; // where pixel left starts in a frame row
    const int64_t stride = frame.GetStride();
    uint64_t at = 0;
    // Painting stops at the first row that the data does not hold in full. Rows outside the frame
    // still use up their bytes.
    for (int32_t y = top; y < bottom && at + rowBytes <= length; ++y, at += rowBytes) {
        if (y < 0 || y >= frame.GetHeight())
            continue;
        // Only the bytes of the row that lie inside the frame row are copied.
        const int64_t from = std::max<int64_t>(0, -firstByte);
        const int64_t to = std::min<int64_t>(int64_t(rowBytes), stride - firstByte);
        if (to <= from)
            continue;
        uint8_t* row = QRVDIB::RowAddress(*frame.GetHeader(), frame.GetBits(), y);
        std::memcpy(row + firstByte + from, data + at + from, size_t(to - from));
    }
}

void QRVInternalImageDecoder::PaintRuns(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                        const uint8_t* data, uint32_t length) {
    const int bits = m_Frame->GetBitCount();
    const int bytes = bits / 8;
    if (bytes == 0)
        return; // run coding needs whole-byte pixels
    KRectWriter out(*m_Frame, left, top, right, bottom, bytes);
    uint32_t at = 0;
    // A run starts with a 16-bit pixel count and a byte p. With p = 0 the pixels follow one by
    // one, with p = 1 a single colour is repeated, and a larger p gives that many colours followed
    // by packed indices. At 8 bits per pixel, 05 00 01 07 paints five pixels of value 7.
    while (!out.Done() && at + 3 <= length) {
        const uint32_t count = LittleEndianValue<uint16_t>(data + at);
        uint32_t p = data[at + 2];
        at += 3;
        // At 24 bits a count of two or more colours is read as plain pixels.
        if (bits == 24 && p >= 2)
            p = 0;
        if (p == 0) {
            for (uint32_t i = 0; i < count && !out.Done(); ++i, at += uint32_t(bytes)) {
                if (at + uint32_t(bytes) > length)
                    return;
                out.Put(data + at);
            }
            continue;
        }
        if (at + uint64_t(p) * uint32_t(bytes) > length)
            return;
        const uint8_t* colours = data + at;
        at += p * uint32_t(bytes);
        if (p == 1) {
            for (uint32_t i = 0; i < count && !out.Done(); ++i)
                out.Put(colours);
            continue;
        }
        const int k = IndexBits(p);
        KBitReader indices(data + at, length - at);
        for (uint32_t i = 0; i < count && !out.Done(); ++i) {
            uint32_t index = 0;
            if (!indices.Read(k, index))
                return;
            if (index >= p)
                return; // an index past the run's colours ends the rectangle
            out.Put(colours + index * uint32_t(bytes));
        }
        // The next run starts on a whole byte: ten indices of 3 bits are 30 bits and take 4 bytes.
        at += indices.End();
    }
}
