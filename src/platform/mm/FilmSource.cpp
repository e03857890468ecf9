// The frames and sound of MPEG and QuickTime films, read by libavformat and decoded by libavcodec;
// frames are turned into bottom-up 24-bit DIBs by libswscale, sound into 16-bit PCM by libswresample.
#include "platform/mm/FilmSource.h"

#include "platform/winsys/EventLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr int32_t kMaxSide = 32768;
constexpr uint64_t kMaxFrameBytes = uint64_t(512) << 20;
// The most sound a film device holds: ten minutes of 48 kHz stereo.
constexpr size_t kMaxSoundBytes = size_t(48000) * 4 * 600;

// Deleters that let unique_ptr own libav objects. Apart from sws_freeContext, the free functions
// take the address of a pointer in order to null it; here that is the deleter's own copy.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// Only the container the extension names reads the file: no other demuxer sees its bytes.
const AVInputFormat* ContainerOf(const char* path) {
    const size_t length = std::strlen(path);
    auto endsWith = [&](const char* extension) {
        const size_t tail = std::strlen(extension);
        return length >= tail && strcasecmp(path + length - tail, extension) == 0;
    };
    av_log_set_level(AV_LOG_QUIET);
    if (endsWith(".mov"))
        return av_find_input_format("mov");
    if (endsWith(".mpg") || endsWith(".mpeg"))
        return av_find_input_format("mpeg");
    return nullptr;
}

std::unique_ptr<AVCodecContext, CodecCloser> OpenDecoder(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) {
        LogEvent(KLogRecord("error")
                     .Str("what", "no decoder")
                     .Str("codec", avcodec_get_name(stream.codecpar->codec_id)));
        return nullptr;
    }
    std::unique_ptr<AVCodecContext, CodecCloser> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0)
        return nullptr;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

// A film kept as one decoder position plus the last converted picture. Open must succeed before
// the other calls. After that Frame moves the decoder on or seeks it, while ReadSound opens the
// file a second time and leaves that position alone. The picture handed out is the object's own
// buffer, so the next Frame call may overwrite it.
class KFilmSource : public KMciFrameSource {
public:
    bool Open(const char* path) {
        m_container = ContainerOf(path);
        if (!m_container)
            return false;
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path, m_container, nullptr) < 0)
            return false;
        m_format.reset(format);
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        m_videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_videoIndex < 0)
            return false;
        m_stream = format->streams[m_videoIndex];
        m_decoder = OpenDecoder(*m_stream);
        if (!m_decoder)
            return false;
        m_width = m_decoder->width;
        m_height = m_decoder->height;
        if (m_width <= 0 || m_height <= 0 || m_width > kMaxSide || m_height > kMaxSide ||
            uint64_t(m_width) * uint64_t(m_height) * 3 > kMaxFrameBytes)
            return false;
        // The frame time in whole microseconds: 25/1 gives 40000, 30000/1001 gives 33366. Without
        // a usable rate, or with one above a million frames a second, the result is 0 and the
        // default takes its place; the divisions by m_frameTime further on rely on that.
        AVRational rate = m_stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = m_stream->r_frame_rate;
        m_frameTime =
            rate.num > 0 && rate.den > 0 ? static_cast<uint32_t>(int64_t(1000000) * rate.den / rate.num) : 0;
        if (m_frameTime == 0)
            m_frameTime = kMciDefaultFrameTime;
        // The container's own count comes first, then the stream's duration, then the whole
        // file's, which is already in microseconds. Ten seconds at 40000 give 250. A film with no
        // length by these three ways is refused, since Frame checks its index against this count.
        m_frameCount = m_stream->nb_frames > 0 ? static_cast<uint32_t>(m_stream->nb_frames) : 0;
        if (m_frameCount == 0 && m_stream->duration > 0)
            m_frameCount = static_cast<uint32_t>(
                av_rescale_q(m_stream->duration, m_stream->time_base, AVRational{1, 1000000}) / m_frameTime);
        if (m_frameCount == 0 && format->duration > 0)
            m_frameCount = static_cast<uint32_t>(format->duration / m_frameTime);
        if (m_frameCount == 0)
            return false;
        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        if (!m_frame || !m_packet)
            return false;
        m_info = BITMAPINFO{};
        m_info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        m_info.bmiHeader.biWidth = m_width;
        m_info.bmiHeader.biHeight = m_height;
        m_info.bmiHeader.biPlanes = 1;
        m_info.bmiHeader.biBitCount = 24;
        // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
        // gives 16. The zeroed buffer is a black picture until Convert writes into it.
        m_stride = (uint32_t(m_width) * 3 + 3) & ~3u;
        m_bits.assign(size_t(m_stride) * size_t(m_height), 0);
        m_path = path;
        return true;
    }

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    uint32_t FrameCount() const override { return m_frameCount; }
    uint32_t FrameTime() const override { return m_frameTime; }

    bool Frame(uint32_t index, const BITMAPINFO*& info, const void*& bits) override {
        if (index >= m_frameCount)
            return false;
        // The last picture is kept, so asking for it again costs no decoding. A request behind it
        // or more than 32 frames ahead seeks: with 10 decoded, 42 is reached by decoding on and 43
        // by a seek.
        if (index != m_decoded) {
            if (m_decoded == kNone || index < m_decoded || index > m_decoded + 32)
                SeekBefore(index);
            // kNone is the largest uint32_t, so it needs its own test; m_decoded < index alone
            // would take it as past the target. If decoding stops early, the last picture decoded
            // stands in for the index, and the call fails only when there is none since the seek.
            while (m_decoded == kNone || m_decoded < index)
                if (!DecodeNext())
                    break;
            if (m_decoded == kNone)
                return false;
        }
        info = &m_info;
        bits = m_bits.data();
        return true;
    }

    bool ReadSound(std::vector<uint8_t>& formatBytes, std::vector<uint8_t>& pcm) override {
        AVFormatContext* format = nullptr;
        // A separate context over the same file, so that reading the sound through to its end does
        // not move the video's read position. It relies on the path and container that Open
        // stored.
        if (avformat_open_input(&format, m_path.c_str(), m_container, nullptr) < 0)
            return false;
        std::unique_ptr<AVFormatContext, FormatCloser> owner(format);
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0)
            return false;
        auto decoder = OpenDecoder(*format->streams[index]);
        if (!decoder || decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0)
            return false;
        const int channels = std::min(decoder->ch_layout.nb_channels, 2);
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        SwrContext* resample = nullptr;
        if (swr_alloc_set_opts2(&resample, &layout, AV_SAMPLE_FMT_S16, decoder->sample_rate,
                                &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(resample) < 0) {
            swr_free(&resample);
            return false;
        }
        std::unique_ptr<SwrContext, ResampleFree> converter(resample);
        std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        if (!frame || !packet)
            return false;
        pcm.clear();
        auto drain = [&]() {
            while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
                // swr_get_out_samples gives an upper bound, so the vector grows by that much and
                // is then cut to what was made: 1024 stereo frames at 2 bytes a sample keep 4096
                // bytes. When the bound would pass the cap, reading the file stops and the sound
                // gathered before is kept.
                const int room = swr_get_out_samples(converter.get(), frame->nb_samples);
                if (room <= 0 || pcm.size() + size_t(room) * channels * 2 > kMaxSoundBytes)
                    return false;
                const size_t at = pcm.size();
                pcm.resize(at + size_t(room) * channels * 2);
                uint8_t* target = pcm.data() + at;
                const int made =
                    swr_convert(converter.get(), &target, room,
                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                pcm.resize(at + size_t(std::max(made, 0)) * channels * 2);
            }
            return true;
        };
        bool room = true;
        while (room && av_read_frame(format, packet.get()) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
                room = drain();
            av_packet_unref(packet.get());
        }
        // A null packet starts draining, which brings out the frames the decoder still held back.
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
        const WAVEFORMATEX out{WAVE_FORMAT_PCM,
                               static_cast<WORD>(channels),
                               static_cast<DWORD>(decoder->sample_rate),
                               static_cast<DWORD>(decoder->sample_rate * channels * 2),
                               static_cast<WORD>(channels * 2),
                               16,
                               0};
        const auto* bytes = reinterpret_cast<const uint8_t*>(&out);
        formatBytes.assign(bytes, bytes + sizeof(out));
        return !pcm.empty();
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // Asks for a key frame at or before the index, from which Frame decodes forward. The target is
    // the index times the frame time, in the stream's own time base, plus the start time that
    // IndexOf takes off again.
    void SeekBefore(uint32_t index) {
        const int64_t micros = int64_t(index) * m_frameTime;
        int64_t target = av_rescale_q(micros, AVRational{1, 1000000}, m_stream->time_base);
        if (m_stream->start_time != AV_NOPTS_VALUE)
            target += m_stream->start_time;
        av_seek_frame(m_format.get(), m_videoIndex, target, AVSEEK_FLAG_BACKWARD);
        // The decoder must forget pictures from the old place. The flush also ends draining, so
        // packets are accepted again after the film's end was reached; m_ended is cleared to
        // match.
        avcodec_flush_buffers(m_decoder.get());
        m_decoded = kNone;
        m_ended = false;
    }

    // The frame's index from its time stamp; the next index when it has none.
    uint32_t IndexOf(const AVFrame& frame) const {
        int64_t stamp = frame.best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            return m_decoded == kNone ? 0 : m_decoded + 1;
        if (m_stream->start_time != AV_NOPTS_VALUE)
            stamp -= m_stream->start_time;
        const int64_t micros = av_rescale_q(stamp, m_stream->time_base, AVRational{1, 1000000});
        // Half a frame time is added so that the division rounds to the nearest: at 40000 a stamp
        // of 79999 gives 2, not 1. Stamps before the start count as frame 0.
        return static_cast<uint32_t>(std::max<int64_t>(0, (micros + m_frameTime / 2) / m_frameTime));
    }

    // Takes one picture out of the decoder, feeding it a packet only when it asks for more with
    // EAGAIN. At the end of the file it is told to drain, and m_ended keeps that end from being
    // handled twice.
    bool DecodeNext() {
        while (true) {
            const int received = avcodec_receive_frame(m_decoder.get(), m_frame.get());
            if (received == 0) {
                const uint32_t index = IndexOf(*m_frame);
                Convert();
                // The index has to rise with each picture, or repeated and backward stamps could
                // keep the loop in Frame from nearing its target. With 7 decoded, a stamp that
                // gives 7 again becomes 8.
                m_decoded = m_decoded != kNone ? std::max(index, m_decoded + 1) : index;
                return true;
            }
            if (received != AVERROR(EAGAIN) || m_ended)
                return false;
            if (av_read_frame(m_format.get(), m_packet.get()) < 0) {
                m_ended = true;
                avcodec_send_packet(m_decoder.get(), nullptr);
                continue;
            }
            if (m_packet->stream_index == m_videoIndex)
                avcodec_send_packet(m_decoder.get(), m_packet.get());
            av_packet_unref(m_packet.get());
        }
    }

    // Into the bottom-up 24-bit bits: the last memory row takes the picture's first.
    void Convert() {
        // A picture of another size than Open measured does not suit the buffer, so it is left out
        // and the earlier one stays.
        if (m_frame->width != m_width || m_frame->height != m_height)
            return;
        // sws_getCachedContext returns the context it was given or frees it and makes another, so
        // m_scale has to let go of it first; otherwise it would be freed twice.
        m_scale.reset(sws_getCachedContext(m_scale.release(), m_width, m_height,
                                           static_cast<AVPixelFormat>(m_frame->format), m_width, m_height,
                                           AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr));
        if (!m_scale)
            return;
        // Starting at the last memory row with a negative stride flips the picture during the
        // colour conversion.
        uint8_t* rows[4] = {m_bits.data() + size_t(m_stride) * size_t(m_height - 1), nullptr, nullptr,
                            nullptr};
        const int strides[4] = {-static_cast<int>(m_stride), 0, 0, 0};
        sws_scale(m_scale.get(), m_frame->data, m_frame->linesize, 0, m_height, rows, strides);
    }

    // Declared first and so destroyed last. m_stream points into this context and is not freed on
    // its own.
    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecCloser> m_decoder;
    std::unique_ptr<AVFrame, FrameFree> m_frame;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
    std::unique_ptr<SwsContext, ScaleFree> m_scale;
    AVStream* m_stream = nullptr;
    int m_videoIndex = -1;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_frameTime = 0;
    uint32_t m_frameCount = 0;
    uint32_t m_decoded = kNone;
    bool m_ended = false;
    BITMAPINFO m_info{};
    uint32_t m_stride = 0;
    std::vector<uint8_t> m_bits;
    std::string m_path;
    const AVInputFormat* m_container = nullptr;
};

} // namespace

std::unique_ptr<KMciFrameSource> OpenFilmSource(const char* path) {
    auto source = std::make_unique<KFilmSource>();
    if (!source->Open(path))
        return nullptr;
    return source;
}
