/*
 * Turns stored video chunks into a bitmap header followed by pixels, kept in one output buffer per
 * decoder. Create builds the decoder, and Init checks the format, chooses the raw or the codec
 * path and lays out the buffer. Frame then runs DecodeRaw or DecodeCompressed; each loads chunks
 * through ReadChunk, describes the picture as a Plane and has Convert write it out in the wanted
 * depth. m_Last links successive calls: it names the frame now in the buffer and, for codecs,
 * where decoding can resume. The container and its stream list are held by reference and must
 * outlive the decoder unchanged.
 */
#include "platform/avi/AviFrames.h"

#include "platform/winsys/EventLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Within these caps a row is at most 32768 * 4 = 131072 bytes, so strides fit an int, and an
// image's size fits the 32-bit biSizeImage.
constexpr uint64_t kMaxFrameBytes = uint64_t(512) << 20;
constexpr int32_t kMaxSide = 32768;
constexpr size_t kHeaderBytes = sizeof(BITMAPINFOHEADER);

// Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which round up to 4
// units, or 16 bytes.
uint32_t Stride(int64_t width, int bitCount) { return uint32_t((width * bitCount + 31) / 32 * 4); }

// Takes the lowest byte first, the order in which the code stands in the file. Bytes that do not
// print become '?', which keeps log lines readable.
std::string FourccText(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xFF);
        text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return text;
}

std::string LowerFourcc(uint32_t code) {
    std::string text = FourccText(code);
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool IsUncompressed(uint32_t compression) {
    // The text form is four characters long, so its trailing space is part of the match.
    return compression == BI_RGB || LowerFourcc(compression) == "dib ";
}

// The pixel layout of an uncompressed DIB row, or AV_PIX_FMT_NONE.
AVPixelFormat RawPixelFormat(int bitCount) {
    switch (bitCount) {
    case 8:
        return AV_PIX_FMT_PAL8;
    case 16:
        return AV_PIX_FMT_RGB555LE;
    case 24:
        return AV_PIX_FMT_BGR24;
    case 32:
        return AV_PIX_FMT_BGR0;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// The 8-bit output of a true-colour stream uses the 3-3-2 colour cube (red in the low bits).
void FillColourCube(RGBQUAD* colours) {
    // Must agree with the bit layout of AV_PIX_FMT_BGR8, which Convert asks libswscale for. Entry
    // 77 (binary 01 001 101) gets red 5 * 255 / 7 = 182, green 36 and blue 85.
    for (int i = 0; i < 256; ++i) {
        colours[i].rgbRed = BYTE((i & 7) * 255 / 7);
        colours[i].rgbGreen = BYTE(((i >> 3) & 7) * 255 / 7);
        colours[i].rgbBlue = BYTE((i >> 6) * 255 / 3);
        colours[i].rgbReserved = 0;
    }
}

// Borrowed pointers to a decoded picture, used only during Convert. data[0] is the top row; a
// negative linesize describes rows stored from the bottom up.
struct Plane {
    const uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int linesize[4] = {0, 0, 0, 0};
    int width = 0;
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
};

class FrameDecoder : public KAviFrameDecoder {
public:
    FrameDecoder(KAviContainer& container, const KAviStreamData& stream) : m_Container(container), m_Stream(stream) {}
    // These calls accept null, so a raw decoder or one whose Init stopped half way is destroyed
    // the same way. Freeing the codec context also frees its extradata.
    ~FrameDecoder() override {
        sws_freeContext(m_Sws);
        av_frame_free(&m_Frame);
        av_frame_free(&m_Received);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Codec);
    }

    bool Init(const BITMAPINFOHEADER* wanted);
    const uint8_t* Frame(uint32_t index) override;
    size_t PackedSize() const override { return m_Output.size(); }

private:
    bool OpenCodec(uint32_t compression);
    bool ReadChunk(uint32_t index);
    bool DecodeCompressed(uint32_t index);
    bool DecodeRaw(uint32_t index);
    void PaletteAt(uint32_t index, RGBQUAD* colours) const;
    bool Convert(const Plane& source, uint32_t index);
    uint8_t* OutputColours() { return m_Output.data() + kHeaderBytes; }
    uint8_t* OutputBits() { return m_Output.data() + m_BitsOffset; }

    KAviContainer& m_Container;
    const KAviStreamData& m_Stream;
    BITMAPINFOHEADER m_Source{};
    RGBQUAD m_Palette[256]{};
    bool m_Palettised = false;
    bool m_Raw = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_SourceTopDown = false;
    int m_OutBits = 24;
    size_t m_BitsOffset = 0;
    std::vector<uint8_t> m_Output;
    std::vector<uint8_t> m_Chunk;
    // -1 when the buffer holds no finished frame; a codec then has to start again from a key
    // frame.
    int64_t m_Last = -1;
    // Whether m_Frame holds a picture decoded since the last flush, so that empty chunks have
    // something to repeat.
    bool m_HavePicture = false;
    AVCodecContext* m_Codec = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;    // the last picture decoded
    AVFrame* m_Received = nullptr; // where the decoder hands it over
    SwsContext* m_Sws = nullptr;
};

bool FrameDecoder::Init(const BITMAPINFOHEADER* wanted) {
    const std::vector<uint8_t>& format = m_Stream.format;
    if (format.size() < kHeaderBytes) {
        return false;
    }
    std::memcpy(&m_Source, format.data(), kHeaderBytes);
    // Held in 64 bits so that the lowest 32-bit height can be negated; it becomes 2147483648 and
    // fails the caps.
    const int64_t height = m_Source.biHeight;
    m_SourceTopDown = height < 0;
    // Only the depth and compression of the request are looked at; the size is always the stream's
    // own.
    m_OutBits = wanted ? wanted->biBitCount : 24;
    if ((wanted && wanted->biCompression != BI_RGB) ||
        (m_OutBits != 8 && m_OutBits != 16 && m_OutBits != 24 && m_OutBits != 32)) {
        return false;
    }
    // Frames beyond the caps, as stored or as given out, and streams without frames are refused here.
    const int64_t rows = height < 0 ? -height : height;
    // The larger of the two depths is tested, so an 8-bit stream asked for as 32 bits must fit the
    // caps at 32.
    if (!AviFrameWithinCaps(m_Source.biWidth, rows, std::max<int>(m_Source.biBitCount, m_OutBits)) ||
        m_Stream.chunks.empty()) {
        return false;
    }
    m_Width = m_Source.biWidth;
    m_Height = int32_t(rows);

    // The colour table follows the header in the stored format (biSize tells where).
    m_Palettised = m_Source.biBitCount > 0 && m_Source.biBitCount <= 8;
    if (m_Palettised) {
        // Bounds what biSize claims: below 40 it counts as 40, and past the end of the format it
        // leaves no room for colours. The length check at the top keeps the clamp's limits in
        // order.
        const size_t headerSize = std::clamp<size_t>(m_Source.biSize, kHeaderBytes, format.size());
        const size_t stored = (format.size() - headerSize) / 4;
        // A count of 0 means the full table for the depth, such as 16 colours for 4 bits. Entries
        // that are not stored remain black.
        size_t count = m_Source.biClrUsed ? m_Source.biClrUsed : (size_t(1) << m_Source.biBitCount);
        count = std::min({count, stored, size_t(256)});
        std::memcpy(m_Palette, format.data() + headerSize, count * 4);
    }

    m_Raw = IsUncompressed(m_Source.biCompression);
    if (m_Raw) {
        // Palettised raw rows are handled at 8 bits only; 1 and 4 bits are refused here.
        if (RawPixelFormat(m_Source.biBitCount) == AV_PIX_FMT_NONE) {
            LogEvent(KLogRecord("error").Str("what", "avi_decoder").Int("bits", m_Source.biBitCount));
            return false;
        }
    } else if (!OpenCodec(m_Source.biCompression)) {
        return false;
    }

    const size_t colours = m_OutBits == 8 ? 256 : 0;
    // An 8-bit result has 256 colours between header and pixels, so its bits begin at 40 + 1024 =
    // 1064; at the other depths they begin at 40. Convert fills the colours for each frame, as
    // they may change along the stream.
    m_BitsOffset = kHeaderBytes + colours * 4;
    const uint64_t imageBytes = uint64_t(Stride(m_Width, m_OutBits)) * uint64_t(m_Height);
    // Sized once and not resized later, so the address Frame returns stays the same for the
    // decoder's life.
    m_Output.assign(m_BitsOffset + imageBytes, 0);
    BITMAPINFOHEADER out{};
    out.biSize = kHeaderBytes;
    out.biWidth = m_Width;
    // A positive height marks the result as bottom-up, whichever way the stream stores its rows.
    out.biHeight = m_Height;
    out.biPlanes = 1;
    out.biBitCount = WORD(m_OutBits);
    out.biCompression = BI_RGB;
    out.biSizeImage = DWORD(imageBytes);
    out.biClrUsed = DWORD(colours);
    std::memcpy(m_Output.data(), &out, kHeaderBytes);
    return true;
}

bool FrameDecoder::OpenCodec(uint32_t compression) {
    const std::string name = AviVideoDecoderName(compression);
    const AVCodec* codec = name.empty() ? nullptr : avcodec_find_decoder_by_name(name.c_str());
    if (codec == nullptr) {
        LogEvent(KLogRecord("error").Str("what", "avi_decoder").Str("fourcc", FourccText(compression)));
        return false;
    }
    m_Codec = avcodec_alloc_context3(codec);
    m_Packet = av_packet_alloc();
    m_Frame = av_frame_alloc();
    m_Received = av_frame_alloc();
    // Whatever was allocated stays in the members and is freed by the destructor.
    if (!m_Codec || !m_Packet || !m_Frame || !m_Received) {
        return false;
    }
    // Set before avcodec_open2 because AVI keeps the size and depth in its header, and decoders
    // may read them from the context while opening.
    m_Codec->width = m_Width;
    m_Codec->height = m_Height;
    m_Codec->coded_width = m_Width;
    m_Codec->coded_height = m_Height;
    m_Codec->bits_per_coded_sample = m_Source.biBitCount;
    m_Codec->codec_tag = compression;
    // Frame threading would hold pictures back for later packets, while DecodeCompressed expects a
    // chunk's picture before it sends the next.
    m_Codec->thread_count = 1;
    // Codec set-up data is whatever the stored format holds after its header (the colour table included).
    const std::vector<uint8_t>& format = m_Stream.format;
    const size_t headerSize = std::clamp<size_t>(m_Source.biSize, kHeaderBytes, format.size());
    const size_t extra = format.size() - headerSize;
    if (extra > 0) {
        // libavcodec requires zeroed padding after the data and memory from its own allocator,
        // since the context frees it.
        m_Codec->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_Codec->extradata) {
            return false;
        }
        std::memcpy(m_Codec->extradata, format.data() + headerSize, extra);
        m_Codec->extradata_size = int(extra);
    }
    if (avcodec_open2(m_Codec, codec, nullptr) < 0) {
        LogEvent(KLogRecord("error").Str("what", "avi_decoder").Str("fourcc", FourccText(compression)));
        return false;
    }
    return true;
}

bool FrameDecoder::ReadChunk(uint32_t index) {
    const KAviChunk& chunk = m_Stream.chunks[index];
    // The padding lets the decoder's bit reader run past the data. It is cleared each time because
    // the reused buffer may hold bytes of an earlier chunk there. Each call replaces what the last
    // one loaded.
    m_Chunk.resize(size_t(chunk.size) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::fill(m_Chunk.begin() + chunk.size, m_Chunk.end(), 0);
    return m_Container.source->Read(chunk.offset, m_Chunk.data(), chunk.size);
}

void FrameDecoder::PaletteAt(uint32_t index, RGBQUAD* colours) const {
    if (!m_Palettised) {
        FillColourCube(colours);
        return;
    }
    // Starts from the stored table and replays the changes up to this frame on every call, so
    // jumping backwards gives the right colours as well.
    std::memcpy(colours, m_Palette, sizeof(m_Palette));
    // A change: first entry, entry count (0 for 256), flags, then red, green, blue, flags per entry.
    for (const KAviPaletteChange& change : m_Stream.paletteChanges) {
        if (change.frame > index || change.data.size() < 4) {
            continue;
        }
        const size_t first = change.data[0];
        size_t count = change.data[1] ? change.data[1] : 256;
        // Limited by the entries present and by the end of the table: a change starting at 250
        // with a count byte of 0 can set at most 6 entries.
        count = std::min({count, (change.data.size() - 4) / 4, 256 - first});
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* entry = &change.data[4 + 4 * i];
            // The change stores red first while RGBQUAD starts with blue, hence the reversed
            // order.
            colours[first + i] = RGBQUAD{entry[2], entry[1], entry[0], 0};
        }
    }
}

bool FrameDecoder::Convert(const Plane& source, uint32_t index) {
    RGBQUAD colours[256];
    PaletteAt(index, colours);
    if (m_OutBits == 8) {
        std::memcpy(OutputColours(), colours, sizeof(colours));
    }
    const uint32_t stride = Stride(m_Width, m_OutBits);
    // The top row of the picture goes last in the buffer; the rows below it are written towards
    // the start.
    uint8_t* lastRow = OutputBits() + uint64_t(stride) * uint64_t(m_Height - 1);
    if (m_OutBits == 8 && source.format == AV_PIX_FMT_PAL8) {
        // The direct copy of palette indices cannot scale, so the picture must have exactly the
        // output's size.
        if (source.width != m_Width || source.height != m_Height) {
            return false;
        }
        for (int32_t y = 0; y < m_Height; ++y) {
            std::memcpy(lastRow - uint64_t(stride) * uint64_t(y), source.data[0] + int64_t(source.linesize[0]) * y,
                        size_t(m_Width));
        }
        return true;
    }
    const AVPixelFormat target = m_OutBits == 8    ? AV_PIX_FMT_BGR8
                                 : m_OutBits == 16 ? AV_PIX_FMT_RGB555LE
                                 : m_OutBits == 24 ? AV_PIX_FMT_BGR24
                                                   : AV_PIX_FMT_BGR0;
    // The context is reused while sizes and formats stay the same and rebuilt when the decoder's
    // picture changes.
    m_Sws = sws_getCachedContext(m_Sws, source.width, source.height, source.format, m_Width, m_Height, target,
                                 SWS_POINT, nullptr, nullptr, nullptr);
    if (m_Sws == nullptr) {
        return false;
    }
    // An 8-bit source's colours come from the stream (and its palette changes), never from the decoder.
    Plane input = source;
    alignas(16) uint32_t palette[256];
    // libswscale takes the palette of an 8-bit picture from the second plane, as 32-bit entries.
    if (source.format == AV_PIX_FMT_PAL8) {
        std::memcpy(palette, colours, sizeof(palette));
        input.data[1] = reinterpret_cast<const uint8_t*>(palette);
        input.linesize[1] = 0;
    }
    // Starting at the last row with a negative stride makes libswscale flip the picture while
    // converting.
    uint8_t* dst[4] = {lastRow, nullptr, nullptr, nullptr};
    int dstStride[4] = {-int(stride), 0, 0, 0};
    // The return value is the number of rows written, so anything but the full height is a
    // failure.
    return sws_scale(m_Sws, input.data, input.linesize, 0, source.height, dst, dstStride) == m_Height;
}

bool FrameDecoder::DecodeRaw(uint32_t index) {
    // Every uncompressed frame stands alone; an empty chunk repeats the one before it.
    int64_t shown = index;
    // With chunk sizes 0, 500, 0, 0, frame 3 shows chunk 1, while frame 0 finds nothing and comes
    // out as zeroed pixels.
    while (shown >= 0 && m_Stream.chunks[size_t(shown)].size == 0) {
        --shown;
    }
    if (shown < 0) {
        std::fill(m_Output.begin() + int64_t(m_BitsOffset), m_Output.end(), 0);
        return true;
    }
    const uint32_t stride = Stride(m_Width, m_Source.biBitCount);
    const uint64_t need = uint64_t(stride) * uint64_t(m_Height);
    // A chunk longer than the picture is accepted and its tail ignored; a shorter one would make
    // Convert read past the pixels.
    if (m_Stream.chunks[size_t(shown)].size < need || !ReadChunk(uint32_t(shown))) {
        return false;
    }
    Plane plane;
    plane.width = m_Width;
    plane.height = m_Height;
    plane.format = RawPixelFormat(m_Source.biBitCount);
    if (m_SourceTopDown) {
        plane.data[0] = m_Chunk.data();
        plane.linesize[0] = int(stride);
    } else {
        // For bottom-up storage the top row is the last one in the chunk, so reading starts there
        // and steps backwards.
        plane.data[0] = m_Chunk.data() + (need - stride);
        plane.linesize[0] = -int(stride);
    }
    // Passes the frame asked for, not the chunk shown, so a palette change falling on an empty
    // chunk still takes effect.
    return Convert(plane, index);
}

bool FrameDecoder::DecodeCompressed(uint32_t index) {
    uint32_t key = index;
    // An empty chunk does not count as a key frame, having nothing to decode. If none is found,
    // decoding starts at chunk 0.
    while (key > 0 && !(m_Stream.chunks[key].key && m_Stream.chunks[key].size > 0)) {
        --key;
    }
    uint32_t from = key;
    // Goes on from the last frame when no key frame lies in between. With m_Last 12 and index 15,
    // a key at 10 means decoding 13 to 15; a key at 14 means a flush and a start at 14. Going
    // backwards always flushes.
    if (m_Last >= 0 && m_Last < int64_t(index) && m_Last >= int64_t(key)) {
        from = uint32_t(m_Last + 1);
    } else {
        avcodec_flush_buffers(m_Codec);
        m_HavePicture = false;
    }
    // Cleared while decoding, so an early return below makes the next call start from a key frame
    // instead of from a half-advanced decoder.
    m_Last = -1;
    for (uint32_t i = from; i <= index; ++i) {
        const KAviChunk& chunk = m_Stream.chunks[i];
        if (chunk.size == 0) {
            // An empty chunk means no change, so the picture in m_Frame stands.
            continue;
        }
        if (!ReadChunk(i)) {
            return false;
        }
        m_Packet->data = m_Chunk.data();
        m_Packet->size = int(chunk.size);
        m_Packet->flags = chunk.key ? AV_PKT_FLAG_KEY : 0;
        if (avcodec_send_packet(m_Codec, m_Packet) < 0) {
            return false;
        }
        int got;
        // Takes every picture the packet produced and keeps the last. EAGAIN is the normal end,
        // meaning the decoder wants more input; any other result is an error.
        while ((got = avcodec_receive_frame(m_Codec, m_Received)) == 0) {
            // av_frame_move_ref expects an empty destination; without this the previous picture
            // would leak.
            av_frame_unref(m_Frame);
            av_frame_move_ref(m_Frame, m_Received);
            m_HavePicture = true;
        }
        if (got != AVERROR(EAGAIN)) {
            return false;
        }
    }
    m_Last = index;
    if (!m_HavePicture) {
        std::fill(m_Output.begin() + int64_t(m_BitsOffset), m_Output.end(), 0);
        return true;
    }
    Plane plane;
    for (int i = 0; i < 4; ++i) {
        plane.data[i] = m_Frame->data[i];
        plane.linesize[i] = m_Frame->linesize[i];
    }
    plane.width = m_Frame->width;
    plane.height = m_Frame->height;
    plane.format = AVPixelFormat(m_Frame->format);
    // Grey values from a palettised stream are taken as palette indices, so Convert applies the
    // stream's colours to them.
    if (plane.format == AV_PIX_FMT_GRAY8 && m_Palettised) {
        plane.format = AV_PIX_FMT_PAL8;
    }
    if (!Convert(plane, index)) {
        m_Last = -1;
        return false;
    }
    return true;
}

const uint8_t* FrameDecoder::Frame(uint32_t index) {
    if (index >= m_Stream.chunks.size()) {
        return nullptr;
    }
    // Asking for the same frame again costs no decoding; this also serves a codec that could not
    // step back.
    if (m_Last == int64_t(index)) {
        return m_Output.data();
    }
    const bool ok = m_Raw ? DecodeRaw(index) : DecodeCompressed(index);
    if (!ok) {
        // The buffer may be partly overwritten by now, so it must not be returned later as the
        // previous frame.
        m_Last = -1;
        return nullptr;
    }
    m_Last = index;
    return m_Output.data();
}

} // namespace

bool AviFrameWithinCaps(int64_t width, int64_t height, int bitCount) {
    // The sides are checked first, which keeps the stride and the product below small enough not
    // to overflow.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    return uint64_t(Stride(width, bitCount)) * uint64_t(height) <= kMaxFrameBytes;
}

std::string AviVideoDecoderName(uint32_t compression) {
    // These two are small numbers rather than four letters, so they are matched before the code is
    // turned into text.
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        return "msrle";
    }
    static const struct {
        const char* fourcc;
        const char* decoder;
    } kDecoders[] = {
        {"cvid", "cinepak"}, {"cram", "msvideo1"}, {"msvc", "msvideo1"}, {"wham", "msvideo1"},
        {"rt21", "indeo2"},  {"iv31", "indeo3"},   {"iv32", "indeo3"},   {"iv41", "indeo4"},
        {"iv50", "indeo5"},  {"mrle", "msrle"},    {"rle8", "msrle"},    {"rle4", "msrle"},
    };
    // Bytes that do not print turn into '?', which no table entry contains, so such codes find no
    // decoder.
    const std::string code = LowerFourcc(compression);
    for (const auto& entry : kDecoders) {
        if (code == entry.fourcc) {
            return entry.decoder;
        }
    }
    return {};
}

std::unique_ptr<KAviFrameDecoder> KAviFrameDecoder::Create(KAviContainer& container, size_t stream,
                                                           const BITMAPINFOHEADER* wanted) {
    if (stream >= container.streams.size()) {
        return nullptr;
    }
    auto decoder = std::make_unique<FrameDecoder>(container, container.streams[stream]);
    // A failed Init drops the decoder here, and its destructor frees whatever had been allocated.
    if (!decoder->Init(wanted)) {
        return nullptr;
    }
    return decoder;
}
