/*
 * Plays FLI and FLC animations from memory that the caller must keep until Close or the next Open,
 * since only a pointer to it is stored. A frame may hold just the changes from the one before, so
 * all are drawn over each other in a single 8-bit image. m_frameShown names the picture in that
 * image and m_readOffset the data that follows it, and the two must move together. DecodeFrame
 * runs forward through DecodeNextFrame, which passes each sub-chunk to a palette or row decoder
 * reading through a bounded Cursor.
 */
#include "media/KXFlic.h"

#include "render/QRVDIB.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kFrameHeaderSize = 16;
constexpr size_t kSubChunkHeaderSize = 6;
constexpr uint16_t kFliMagic = 0xAF11;
constexpr uint16_t kFlcMagic = 0xAF12;
constexpr uint16_t kFrameType = 0xF1FA;

enum SubChunk : uint16_t {
    kColour256 = 4,
    kWordDelta = 7,
    kColour64 = 11,
    kByteDelta = 12,
    kBlack = 13,
    kByteRun = 15,
    kLiteral = 16,
};

// Put together from bytes, low byte first, so the data may lie at any alignment.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) { return uint32_t(Word(p)) | (uint32_t(Word(p + 2)) << 16); }

} // namespace

uint8_t KXFlic::Cursor::Byte() {
    // The flag goes up only on a read beyond the end, not on taking the last byte, so data that
    // ends exactly with its last row is drawn in full.
    if (left == 0) {
        usedUp = true;
        return 0;
    }
    --left;
    return *p++;
}

uint16_t KXFlic::Cursor::Word() {
    // Read in its own statement because C++ does not fix the order of two calls within one such
    // expression.
    const uint8_t low = Byte();
    return uint16_t(low | (Byte() << 8));
}

void KXFlic::Cursor::Copy(uint8_t* out, size_t n) {
    const size_t take = std::min(n, left);
    // Where the data falls short, the rest of `out` is filled with zeros.
    std::memcpy(out, p, take);
    std::memset(out + take, 0, n - take);
    p += take;
    left -= take;
    usedUp = usedUp || take < n;
}

void KXFlic::Cursor::Skip(size_t n) {
    const size_t take = std::min(n, left);
    p += take;
    left -= take;
    usedUp = usedUp || take < n;
}

KXFlic::KXFlic() = default;

KXFlic::~KXFlic() { Close(); }

const uint8_t* KXFlic::ReadBytes(size_t n) {
    // The offset is tested first so that the subtraction cannot wrap; offsets from an FLC header
    // get their range check here. On null the position does not move.
    if (m_readOffset > m_dataSize || n > m_dataSize - m_readOffset) {
        return nullptr;
    }
    const uint8_t* at = m_data + m_readOffset;
    m_readOffset += n;
    m_readPointer = m_data + m_readOffset;
    return at;
}

// Row 0 is the top of the picture but comes last in the bottom-up image: at height 200 it starts
// 199 strides in.
uint8_t* KXFlic::Row(int64_t r) const {
    if (r < 0 || r >= m_height) {
        return nullptr;
    }
    return m_frameImage->GetBits() + uint64_t(m_height - 1 - r) * m_frameImage->GetStride();
}

bool KXFlic::Open(const void* data, uint32_t size) {
    ++m_openCount;
    m_frameShown = -1;
    m_data = static_cast<const uint8_t*>(data);
    m_dataSize = data ? size : 0;
    m_readOffset = 0;
    m_readPointer = m_data;
    m_frameImage.reset();
    if (m_bitmapInfo.empty()) {
        m_bitmapInfo.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        reinterpret_cast<BITMAPINFOHEADER*>(m_bitmapInfo.data())->biSize = sizeof(BITMAPINFOHEADER);
    }
    if (!ReadHeader()) {
        return false;
    }
    m_frameImage = std::make_unique<QRVDIB>(reinterpret_cast<const BITMAPINFOHEADER*>(m_bitmapInfo.data()));
    int32_t unused = -1;
    // A successful Open thus leaves frame 0 in the image. On failure the image goes, and without
    // it DecodeFrame refuses every call.
    if (m_frameImage->IsEmpty() || !DecodeFrame(0, unused)) {
        m_frameImage.reset();
        return false;
    }
    if (m_loopFrameOffset < 0) {
        m_loopFrameOffset = int64_t(m_readOffset); // FLI: playback goes on after the first frame
    }
    return true;
}

bool KXFlic::ReadHeader() {
    const uint8_t* h = ReadBytes(kHeaderSize);
    if (h == nullptr) {
        return false;
    }
    const uint16_t magic = Word(h + 4);
    const bool flc = magic == kFlcMagic;
    if ((magic != kFliMagic && !flc) || Word(h + 12) != 8 || (flc && Word(h + 14) != 3)) {
        return false;
    }
    m_frameCount = Word(h + 6);
    m_width = Word(h + 8);
    m_height = Word(h + 10);
    // No frames, or a picture outside the size caps, is refused here.
    if (m_frameCount == 0 || m_width < 1 || m_height < 1 || m_width > QRVDIB::kMaxSide || m_height > QRVDIB::kMaxSide) {
        return false;
    }
    const uint32_t speed = Dword(h + 16);
    // Microseconds a frame: an FLC counts milliseconds, so 40 gives 40000; an FLI counts
    // seventieths of a second, so 5 gives 71428.
    const uint64_t time = flc ? uint64_t(speed) * 1000 : uint64_t(speed & 0xFFFF) * 1000000 / 70;
    m_frameTime = UsableFrameTime(uint32_t(std::min<uint64_t>(time, 0xFFFFFFFFu)));
    // An FLC header names where its first and second frames begin. The -1 marks an FLI, whose
    // second frame is located once the first has been decoded.
    if (flc) {
        m_firstFrameOffset = Dword(h + 80);
        m_loopFrameOffset = Dword(h + 84);
    } else {
        m_firstFrameOffset = kHeaderSize;
        m_loopFrameOffset = -1;
    }
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(m_bitmapInfo.data());
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = m_width;
    info->biHeight = m_height;
    info->biPlanes = 1;
    info->biBitCount = 8;
    info->biCompression = BI_RGB;
    info->biClrUsed = 256;
    info->biSizeImage = QRVDIB::Stride(m_width, 8) * uint32_t(m_height);
    m_readOffset = m_firstFrameOffset;
    return true;
}

void KXFlic::GetTiming(uint32_t& frameCount, uint32_t& frameTime) {
    frameCount = m_frameCount;
    frameTime = m_frameTime;
}

const BITMAPINFOHEADER* KXFlic::GetFormat() {
    return m_bitmapInfo.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_bitmapInfo.data());
}

bool KXFlic::DecodeFrame(uint32_t index, int32_t&) {
    if (!m_frameImage || index >= m_frameCount) {
        return false;
    }
    // A step back rewinds only from the first three quarters; later on it plays through the end.
    // With 100 frames, going from 40 to 10 rewinds and decodes 11 frames, while going from 90 to
    // 10 decodes 9 more, the ring frame and another 10.
    if (int64_t(index) < m_frameShown && m_frameShown < int64_t(uint64_t(m_frameCount) * 3 / 4)) {
        m_readOffset = m_firstFrameOffset;
        m_frameShown = -1;
    }
    while (m_frameShown != int64_t(index)) {
        const bool ringNext = m_frameShown == int64_t(m_frameCount) - 1;
        if (!DecodeNextFrame()) {
            if (!ringNext || m_frameShown == -1) {
                return false;
            }
            // No ring frame after the last: start again from the first frame instead.
            m_readOffset = m_firstFrameOffset;
            m_frameShown = -1;
            continue;
        }
        ++m_frameShown;
        // Counting past the last frame means the ring frame was drawn, which turns the last
        // picture back into frame 0, so reading goes on at the second frame.
        if (m_frameShown == int64_t(m_frameCount)) {
            m_readOffset = size_t(m_loopFrameOffset);
            m_frameShown = 0;
        }
    }
    return true;
}

bool KXFlic::DecodeNextFrame() {
    const size_t frameStart = m_readOffset;
    const uint8_t* header = ReadBytes(kFrameHeaderSize);
    if (header == nullptr) {
        return false;
    }
    const uint32_t frameSize = Dword(header);
    // The size includes the frame's header, so it is measured against the data from frameStart. A
    // refused frame leaves the position where it was.
    if (Word(header + 4) != kFrameType || frameSize < kFrameHeaderSize || frameSize > m_dataSize - frameStart) {
        m_readOffset = frameStart;
        return false;
    }
    const size_t frameEnd = frameStart + frameSize;
    const uint16_t chunks = Word(header + 6);
    size_t at = frameStart + kFrameHeaderSize;
    // `at` never passes frameEnd, so the difference cannot wrap. A frame without sub-chunks leaves
    // the picture as it was.
    for (uint16_t i = 0; i < chunks && frameEnd - at >= kSubChunkHeaderSize; ++i) {
        const uint32_t size = Dword(m_data + at);
        const uint16_t type = Word(m_data + at + 4);
        // A smaller size would make the data length below wrap, and 0 would keep the loop in
        // place.
        if (size < kSubChunkHeaderSize) {
            break;
        }
        // A sub-chunk that claims more than its frame holds is decoded from what is there.
        const size_t end = size > frameEnd - at ? frameEnd : at + size;
        DecodeChunk(type, m_data + at + kSubChunkHeaderSize, end - at - kSubChunkHeaderSize);
        at = end;
    }
    // Taken from the frame's size and not from `at`, so a damaged sub-chunk does not shift the
    // next frame.
    m_readOffset = frameEnd;
    m_readPointer = m_data + m_readOffset;
    return true;
}

void KXFlic::DecodeChunk(uint16_t type, const uint8_t* data, size_t size) {
    Cursor in{data, size};
    switch (type) {
    case kColour256:
        DecodePalette(in, 0);
        break;
    case kColour64:
        // Colours of 6 bits are shifted up to 8, so 63 becomes 252.
        DecodePalette(in, 2);
        break;
    case kBlack:
        std::memset(m_frameImage->GetBits(), 0, m_frameImage->GetSize());
        break;
    case kLiteral:
        DecodeLiteralRows(in);
        break;
    case kByteRun:
        DecodeByteRunRows(in);
        break;
    case kByteDelta:
        DecodeDeltaFliRows(in);
        break;
    case kWordDelta:
        DecodeDeltaFlcRows(in);
        break;
    default:
        break; // other chunks (stamps, labels) are skipped
    }
}

void KXFlic::DecodePalette(Cursor& in, int shift) {
    auto* colours = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(m_frameImage->GetHeader()) +
                                               m_frameImage->GetHeader()->biSize);
    const uint16_t packets = in.Word();
    size_t index = 0;
    for (uint16_t p = 0; p < packets && !in.usedUp; ++p) {
        // The index carries on from packet to packet: a first packet with skip 2 and count 3 sets
        // entries 2 to 4, and the next skip counts from 5.
        index += in.Byte();
        size_t count = in.Byte();
        if (count == 0) {
            count = 256;
        }
        for (size_t c = 0; c < count && !in.usedUp; ++c, ++index) {
            const uint8_t r = uint8_t(in.Byte() << shift);
            const uint8_t g = uint8_t(in.Byte() << shift);
            const uint8_t b = uint8_t(in.Byte() << shift);
            // Entries beyond 255 are read but not stored, and a colour cut off by the end of the
            // data is dropped whole.
            if (index < 256 && !in.usedUp) {
                colours[index] = RGBQUAD{b, g, r, 0};
            }
        }
    }
}

void KXFlic::DecodeLiteralRows(Cursor& in) {
    for (int64_t r = 0; r < m_height && !in.usedUp; ++r) {
        in.Copy(Row(r), size_t(m_width));
    }
}

void KXFlic::DecodeByteRunRow(Cursor& in, uint8_t* row) {
    in.Byte(); // the packet count, which the row's width makes needless
    for (int32_t x = 0; x < m_width && !in.usedUp;) {
        const int8_t count = int8_t(in.Byte());
        // A count of 5 repeats the next byte five times; a count byte of 0xFD, or -3, copies three
        // bytes as they are.
        if (count >= 0) {
            const size_t n = std::min<size_t>(size_t(count), size_t(m_width - x));
            std::memset(row + x, in.Byte(), n);
            x += int32_t(n);
            if (count == 0) {
                break; // a zero count would never fill the row
            }
        } else {
            const size_t want = size_t(-int(count));
            const size_t n = std::min<size_t>(want, size_t(m_width - x));
            in.Copy(row + x, n);
            // Bytes clipped at the right edge are taken too, so that the next row starts at the
            // right place.
            in.Skip(want - n);
            x += int32_t(n);
        }
    }
}

void KXFlic::DecodeByteRunRows(Cursor& in) {
    for (int64_t r = 0; r < m_height && !in.usedUp; ++r) {
        DecodeByteRunRow(in, Row(r));
    }
}

// The signs work the other way round from the byte-run rows: positive copies, negative repeats.
// Bytes 3, 0xFE, 9 skip three pixels and put 9 in the next two; skipped pixels keep the previous
// picture.
void KXFlic::DecodeDeltaFliRow(Cursor& in, uint8_t* row) {
    const uint8_t packets = in.Byte();
    int64_t x = 0;
    for (uint8_t p = 0; p < packets && !in.usedUp; ++p) {
        x += in.Byte();
        const int8_t size = int8_t(in.Byte());
        if (size >= 0) {
            const size_t n = size_t(size);
            const size_t fit = x < m_width ? std::min<size_t>(n, size_t(m_width - x)) : 0;
            if (fit > 0) {
                in.Copy(row + x, fit);
            }
            in.Skip(n - fit);
            x += int64_t(n);
        } else {
            const size_t n = size_t(-int(size));
            const uint8_t value = in.Byte();
            if (x < m_width) {
                std::memset(row + x, value, std::min<size_t>(n, size_t(m_width - x)));
            }
            x += int64_t(n);
        }
    }
}

void KXFlic::DecodeDeltaFliRows(Cursor& in) {
    const int64_t first = in.Word();
    const int64_t count = in.Word();
    for (int64_t r = first; r < first + count && r < m_height && !in.usedUp; ++r) {
        DecodeDeltaFliRow(in, Row(r));
    }
}

// Sizes count pairs of pixels: 0xFE, or -2, with bytes 1 and 2 draws 1 2 1 2. At an odd width the
// pair's second pixel is dropped at the edge.
void KXFlic::DecodeDeltaFlcRow(Cursor& in, uint8_t* row, uint16_t packets) {
    int64_t x = 0;
    for (uint16_t p = 0; p < packets && !in.usedUp; ++p) {
        x += in.Byte();
        const int8_t size = int8_t(in.Byte());
        const size_t words = size_t(size >= 0 ? size : -int(size));
        if (size >= 0) {
            // Runs on past the right edge to use up the packet's bytes; the repeating loop below
            // can stop there, its pair being read already.
            for (size_t w = 0; w < words; ++w, x += 2) {
                const uint8_t a = in.Byte();
                const uint8_t b = in.Byte();
                if (x < m_width) {
                    row[x] = a;
                }
                if (x + 1 < m_width) {
                    row[x + 1] = b;
                }
            }
        } else {
            const uint8_t a = in.Byte();
            const uint8_t b = in.Byte();
            for (size_t w = 0; w < words && x < m_width; ++w, x += 2) {
                row[x] = a;
                if (x + 1 < m_width) {
                    row[x + 1] = b;
                }
            }
        }
    }
}

void KXFlic::DecodeDeltaFlcRows(Cursor& in) {
    // The count names the rows that carry packets; skip words between them do not count.
    const uint16_t rows = in.Word();
    int64_t r = 0;
    for (uint16_t done = 0; done < rows && r < m_height && !in.usedUp; ++done) {
        bool haveLast = false;
        uint8_t last = 0;
        uint16_t word = in.Word();
        // Top bits 11 skip rows: 0xFFFD is -3 and moves down three. Top bits 10 keep the low byte
        // for the row's last pixel. A word with both bits clear is the packet count.
        while (!in.usedUp && (word & 0xC000) != 0) {
            if ((word & 0xC000) == 0xC000) {
                r += -int64_t(int16_t(word));
            } else if ((word & 0xC000) == 0x8000) {
                haveLast = true;
                last = uint8_t(word & 0xFF);
            } else {
                break; // 01 top bits: taken as the packet count
            }
            word = in.Word();
        }
        // A skip may lead below the picture, where Row answers null.
        uint8_t* row = Row(r);
        if (row == nullptr || in.usedUp) {
            break;
        }
        DecodeDeltaFlcRow(in, row, word);
        // Written after the packets, so it replaces whatever they put there.
        if (haveLast) {
            row[m_width - 1] = last;
        }
        ++r;
    }
}

// The data stays the caller's and is only let go of. With m_bitmapInfo emptied, GetFormat answers
// null until the next Open.
void KXFlic::Close() {
    m_frameImage.reset();
    m_bitmapInfo.clear();
    m_frameShown = -1;
    m_data = nullptr;
    m_dataSize = 0;
    m_readOffset = 0;
    m_readPointer = nullptr;
}
