/*
 * Decodes a sound file to 44100 Hz stereo 16-bit frames on demand. A KByteSource feeds libavformat
 * through the ReadPacket and SeekPacket callbacks; packets go to the codec, and the converted
 * frames gather in a byte buffer from which Read copies. Seek moves the container to a point at or
 * before the wanted frame and empties that buffer, then Place works out from the first decoded
 * frame how many frames Read must drop. An Impl has to be opened successfully before a reader is
 * built around it, since Seek and Read use its contexts unchecked.
 */
#include "platform/mm/SoundFile.h"

#include "platform/WinBase.h"
#include "platform/mm/AudioDecoder.h"
#include "platform/mm/FrameConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr int kIoBufferBytes = 32768;
// One frame of the output as a time base, so that rescaling to it gives frame numbers directly.
constexpr AVRational kFrameTime{1, 44100};
// Two channels of 16 bits each.
constexpr size_t kFrameBytes = 4;

// Where the container's bytes come from: a file through our own calls, or memory.
class KByteSource {
public:
    virtual ~KByteSource() = default;
    // Gives the number of bytes read, 0 at the end or -1 on failure; ReadPacket treats the last
    // two alike.
    virtual int Read(uint8_t* into, int size) = 0;
    // Answers the new position, or -1.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual int64_t Size() = 0;
};

class KMemorySource final : public KByteSource {
public:
    explicit KMemorySource(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    int Read(uint8_t* into, int size) override {
        // Cannot wrap, because Seek keeps m_At between 0 and the size.
        const size_t left = m_Bytes.size() - m_At;
        const size_t n = size > 0 ? std::min<size_t>(left, static_cast<size_t>(size)) : 0;
        if (n == 0)
            return 0; // an empty or read-out source has nothing to copy
        std::memcpy(into, m_Bytes.data() + m_At, n);
        m_At += n;
        return static_cast<int>(n);
    }
    int64_t Seek(int64_t offset, int whence) override {
        const int64_t base = whence == SEEK_CUR ? int64_t(m_At) : whence == SEEK_END ? Size() : 0;
        const int64_t to = base + offset;
        // The end itself is a valid position; a read there gives 0 bytes.
        if (to < 0 || to > Size())
            return -1;
        m_At = static_cast<size_t>(to);
        return to;
    }
    int64_t Size() override { return static_cast<int64_t>(m_Bytes.size()); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_At = 0;
};

// Owns the handle from construction on and closes it when destroyed.
class KFileSource final : public KByteSource {
public:
    explicit KFileSource(HANDLE file) : m_File(file) {}
    ~KFileSource() override { CloseHandle(m_File); }
    int Read(uint8_t* into, int size) override {
        DWORD got = 0;
        return ReadFile(m_File, into, static_cast<DWORD>(size), &got, nullptr) ? static_cast<int>(got) : -1;
    }
    int64_t Seek(int64_t offset, int whence) override {
        const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
        // The 64-bit offset travels as two halves, and SetFilePointer puts the high half of the
        // new position back into the same variable.
        LONG high = static_cast<LONG>(offset >> 32);
        const DWORD low = SetFilePointer(m_File, static_cast<LONG>(offset & 0xFFFFFFFF), &high, method);
        // The failure value is also a possible low half of a position in a large file, so the last
        // error has to decide.
        if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
            return -1;
        return (int64_t(high) << 32) | low;
    }
    int64_t Size() override {
        DWORD high = 0;
        const DWORD low = GetFileSize(m_File, &high);
        return (int64_t(high) << 32) | low;
    }

private:
    HANDLE m_File;
};

int ReadPacket(void* opaque, uint8_t* into, int size) {
    const int got = static_cast<KByteSource*>(opaque)->Read(into, size);
    // libavformat expects an explicit end-of-file code rather than 0 bytes.
    return got > 0 ? got : AVERROR_EOF;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<KByteSource*>(opaque);
    // With this flag the call asks for the total size and must not move the position. The force
    // flag is only a hint and is masked off below, leaving a plain SEEK value.
    if (whence & AVSEEK_SIZE)
        return source->Size();
    return source->Seek(offset, whence & ~AVSEEK_FORCE);
}

} // namespace

bool SoundFileExtension(const std::string& name, std::string& extension) {
    // The last dot counts, so "a.b.WAV" gives "wav". The output is written only for an accepted
    // kind.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != "wav" && ext != "flac" && ext != "ogg" && ext != "mp3")
        return false;
    extension = ext;
    return true;
}

struct KSoundFileReader::Impl {
    std::unique_ptr<KByteSource> source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    KFrameConverter converter{MakePcmFormat(44100, 16, 2)};
    int stream = -1;
    uint64_t length = 0;
    uint64_t position = 0;        // the frame the next Read gives
    std::vector<uint8_t> decoded; // frames decoded and not yet read
    size_t decodedAt = 0;
    bool ended = false;
    // After a seek: the frame asked for, and the frames still to drop before it.
    bool placing = false;
    uint64_t target = 0;
    uint64_t drop = 0;

    // Also cleans up after an Open that stopped halfway, since these calls accept null. The
    // container is closed before its I/O context, which it may still use, and the source, a
    // member, goes after this body has run. The buffer is freed through the context because
    // libavformat may have replaced the one given to it.
    ~Impl() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }

    bool Open(const std::string& extension) {
        SilenceCodecLog();
        // The demuxer is chosen by the extension, so a file whose content is of another kind fails
        // to open instead of being recognised by its content.
        const AVInputFormat* input = av_find_input_format(extension.c_str());
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
        if (!input || !buffer)
            return av_free(buffer), false;
        // The 0 makes the context read-only, hence no write callback. It keeps a bare pointer to
        // the source, which must outlive it.
        io = avio_alloc_context(buffer, kIoBufferBytes, 0, source.get(), ReadPacket, nullptr, SeekPacket);
        format = avformat_alloc_context();
        if (!io || !format)
            return false;
        format->pb = io;
        // Tells libavformat that the I/O context is ours, so closing the input leaves it for the
        // destructor to free.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Duplicated with libavutil's allocator because the format context frees the string
        // itself.
        format->format_whitelist = av_strdup("wav,flac,ogg,mp3");
        if (avformat_open_input(&format, nullptr, input, nullptr) < 0)
            return false; // the context is freed on failure
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            return false;
        const AVStream* st = format->streams[stream];
        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!codec || !packet || !frame || avcodec_parameters_to_context(codec, st->codecpar) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        // The stream's own duration is preferred, and the container's, in microseconds, is the
        // fallback: 2000000 gives 88200 frames. With neither, the length stays 0.
        if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
            length = static_cast<uint64_t>(av_rescale_q(st->duration, st->time_base, kFrameTime));
        else if (format->duration > 0 && format->duration != AV_NOPTS_VALUE)
            length = static_cast<uint64_t>(av_rescale(format->duration, 44100, AV_TIME_BASE));
        return true;
    }

    // The first frame decoded after a seek tells where the decoding stands.
    void Place(const AVFrame& decodedFrame) {
        if (!placing)
            return;
        // Cleared at once, so only the first frame after a seek decides the drop.
        placing = false;
        const AVStream* st = format->streams[stream];
        int64_t pts = decodedFrame.best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return; // taken to be where the seek asked
        // Seek added the stream's start time to its timestamp; here it is taken off again to count
        // from frame 0.
        if (st->start_time != AV_NOPTS_VALUE)
            pts -= st->start_time;
        const int64_t at = av_rescale_q(pts, st->time_base, kFrameTime);
        // If frame 44100 was asked for and decoding resumes at 43000, 1100 frames are dropped. A
        // position before 0 counts as 0, and one at or past the target drops nothing.
        drop = at < int64_t(target) ? target - uint64_t(std::max<int64_t>(at, 0)) : 0;
    }

    void DecodeMore() {
        // Bytes already read are removed before new ones are appended, so the buffer does not grow
        // with the length of the sound.
        decoded.erase(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(decodedAt));
        decodedAt = 0;
        const auto seen = [this](const AVFrame& f) { Place(f); };
        // A read error is handled like the end of the file: what was decoded so far is still
        // delivered.
        if (av_read_frame(format, packet) < 0) {
            // A null packet tells the decoder that no more input comes, which releases the frames
            // it was holding back.
            avcodec_send_packet(codec, nullptr);
            ReceiveDecodedFrames(codec, frame, converter, decoded, seen);
            converter.Drain(decoded);
            ended = true;
            return;
        }
        // Packets of other streams, and those the decoder refuses, are passed over; Read simply
        // asks again.
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
            ReceiveDecodedFrames(codec, frame, converter, decoded, seen);
        av_packet_unref(packet);
    }
};

KSoundFileReader::KSoundFileReader(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}

KSoundFileReader::~KSoundFileReader() = default;

std::unique_ptr<KSoundFileReader> KSoundFileReader::OpenFile(const std::string& path) {
    std::string extension;
    if (!SoundFileExtension(path, extension))
        return nullptr;
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, HANDLE());
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    // From here the source owns the handle, so a failing Open closes it along with the Impl.
    impl->source = std::make_unique<KFileSource>(file);
    if (!impl->Open(extension))
        return nullptr;
    // The constructor is private, which make_unique could not reach.
    return std::unique_ptr<KSoundFileReader>(new KSoundFileReader(std::move(impl)));
}

std::unique_ptr<KSoundFileReader> KSoundFileReader::OpenBytes(std::vector<uint8_t> bytes,
                                                              const std::string& extension) {
    std::string checked;
    // The dot turns a bare "wav" into something the file name check accepts, and the lower-cased
    // result picks the demuxer.
    if (!SoundFileExtension("." + extension, checked))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->source = std::make_unique<KMemorySource>(std::move(bytes));
    if (!impl->Open(checked))
        return nullptr;
    return std::unique_ptr<KSoundFileReader>(new KSoundFileReader(std::move(impl)));
}

uint64_t KSoundFileReader::LengthFrames() const {
    return m_Impl->length;
}

bool KSoundFileReader::Seek(uint64_t frame) {
    Impl& impl = *m_Impl;
    // Nothing to do when reading simply continues; a real seek would throw away frames already
    // decoded.
    if (frame == impl.position)
        return true;
    const AVStream* st = impl.format->streams[impl.stream];
    int64_t ts = av_rescale_q(static_cast<int64_t>(frame), kFrameTime, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE)
        ts += st->start_time;
    // The backward flag asks for a point at or before the target, because frames can be dropped
    // but not recovered. On failure the buffered frames and the position stay as they were.
    if (av_seek_frame(impl.format, impl.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Empties the decoder of frames from the old position and also ends its draining state, so a
    // sound read to its end can be played again.
    avcodec_flush_buffers(impl.codec);
    impl.converter.Reset();
    impl.decoded.clear();
    impl.decodedAt = 0;
    impl.ended = false;
    impl.placing = true;
    impl.target = frame;
    impl.drop = 0;
    // Already the frame asked for, although decoding may resume earlier; the dropped frames are
    // never counted.
    impl.position = frame;
    return true;
}

size_t KSoundFileReader::Read(int16_t* stereo, size_t frames) {
    Impl& impl = *m_Impl;
    size_t got = 0;
    while (got < frames) {
        size_t ready = (impl.decoded.size() - impl.decodedAt) / kFrameBytes;
        // Drops come before any copying and may use up several rounds of decoding, as a drop can
        // exceed what is ready.
        if (ready > 0 && impl.drop > 0) {
            const size_t dropped = static_cast<size_t>(std::min<uint64_t>(ready, impl.drop));
            impl.decodedAt += dropped * kFrameBytes;
            impl.drop -= dropped;
            continue;
        }
        if (ready == 0) {
            if (impl.ended)
                break;
            // One call may yield no frames at all, for instance for a packet of another stream, so
            // the loop checks again instead of assuming progress.
            impl.DecodeMore();
            continue;
        }
        const size_t take = std::min(ready, frames - got);
        // The output index is doubled because each frame is two interleaved samples.
        std::memcpy(stereo + got * 2, impl.decoded.data() + impl.decodedAt, take * kFrameBytes);
        impl.decodedAt += take * kFrameBytes;
        got += take;
    }
    impl.position += got;
    return got;
}
