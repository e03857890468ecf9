/*
 * Encodes a film of single-colour pictures as PNG frames in a MOV file, with an optional tone as
 * 16-bit PCM. The order of steps is fixed by the libraries: encoders are opened and their
 * parameters copied to the streams, then the header is written, then packets, then the trailer.
 * Both tracks go through the same Send, which moves a frame through its encoder into the muxer,
 * and each track ends with a null frame to drain it. An early return leaves the cleanup to the
 * Film object.
 */
#include "support/video/FilmWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <memory>

namespace qrvbuild {
namespace {

// Owns the encoders, the packet and the output context, and frees them on every way out of
// WriteFilm. The streams belong to the output context and go with it, and its file must be closed
// before the context is freed.
struct Film {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVPacket* packet = av_packet_alloc();
    ~Film() {
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        av_packet_free(&packet);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
    // A null frame starts the drain, after which the loop collects what the encoder still holds.
    // One frame may yield no packet or several. The single packet can be reused because the
    // interleaved write takes over its contents and leaves it blank.
    bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        if (avcodec_send_frame(codec, frame) < 0)
            return false;
        while (avcodec_receive_packet(codec, packet) == 0) {
            // Each picture lasts one tick of its time base; sound packets carry their own duration.
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            // Writing the header may change the stream's time base, so times are converted for
            // each packet. From 1/10 to 1/10240, picture 3 would move from 3 to 3072.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
        return true;
    }
};

} // namespace

bool WriteFilm(const std::string& path, const FilmFields& fields) {
    Film film;
    if (avformat_alloc_output_context2(&film.format, nullptr, "mov", path.c_str()) < 0)
        return false;
    const AVCodec* png = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!png)
        return false;
    film.videoStream = avformat_new_stream(film.format, nullptr);
    film.video = avcodec_alloc_context3(png);
    film.video->width = fields.width;
    film.video->height = fields.height;
    film.video->pix_fmt = AV_PIX_FMT_RGB24;
    film.video->time_base = AVRational{1, fields.rate};
    film.videoStream->time_base = film.video->time_base;
    // The encoder is opened first so that the copied parameters include what opening it settled.
    if (avcodec_open2(film.video, png, nullptr) < 0 ||
        avcodec_parameters_from_context(film.videoStream->codecpar, film.video) < 0)
        return false;
    if (fields.withSound) {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        film.soundStream = avformat_new_stream(film.format, nullptr);
        film.sound = avcodec_alloc_context3(pcm);
        film.sound->sample_rate = 22050;
        film.sound->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&film.sound->ch_layout, 1);
        film.sound->time_base = AVRational{1, 22050};
        film.soundStream->time_base = film.sound->time_base;
        if (avcodec_open2(film.sound, pcm, nullptr) < 0 ||
            avcodec_parameters_from_context(film.soundStream->codecpar, film.sound) < 0)
            return false;
    }
    if (avio_open(&film.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(film.format, nullptr) < 0)
        return false;
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = fields.width;
    frame->height = fields.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    for (int32_t n = 0; n < fields.frames; ++n) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before the pixels are overwritten.
        if (av_frame_make_writable(frame.get()) < 0)
            return false;
        // Red is the lowest byte, so 0x0000FF is pure red. Without a colour function the pictures
        // are black.
        const uint32_t colour = fields.colourOf ? fields.colourOf(n) : 0;
        for (int32_t y = 0; y < fields.height; ++y) {
            // Rows can be padded for alignment, so the step is linesize and not width * 3.
            uint8_t* row = frame->data[0] + y * frame->linesize[0];
            for (int32_t x = 0; x < fields.width; ++x) {
                row[x * 3] = colour & 0xFF;
                row[x * 3 + 1] = (colour >> 8) & 0xFF;
                row[x * 3 + 2] = (colour >> 16) & 0xFF;
            }
        }
        frame->pts = n;
        if (!film.Send(film.video, film.videoStream, frame.get()))
            return false;
    }
    if (!film.Send(film.video, film.videoStream, nullptr))
        return false;
    if (film.sound) {
        // PCM encoders accept blocks of any length and report 0 here, so a size is chosen.
        const int frameSize = film.sound->frame_size > 0 ? film.sound->frame_size : 1024;
        std::unique_ptr<AVFrame, void (*)(AVFrame*)> samples(av_frame_alloc(),
                                                             [](AVFrame* f) { av_frame_free(&f); });
        samples->format = AV_SAMPLE_FMT_S16;
        samples->sample_rate = 22050;
        av_channel_layout_default(&samples->ch_layout, 1);
        samples->nb_samples = frameSize;
        if (av_frame_get_buffer(samples.get(), 0) < 0)
            return false;
        // The tone lasts about a second however many pictures there are. Blocks are written whole:
        // at 1024 samples the 22nd starts at 21504 and ends at 22528.
        for (int start = 0; start < 22050; start += frameSize) {
            if (av_frame_make_writable(samples.get()) < 0)
                return false;
            auto* data = reinterpret_cast<int16_t*>(samples->data[0]);
            // The phase counts from the start of the track, so the 440 Hz wave runs on without a
            // click between blocks.
            for (int i = 0; i < frameSize; ++i)
                data[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * (start + i) / 22050.0));
            // With a time base of 1/22050, the time stamp is simply the index of the block's first
            // sample.
            samples->pts = start;
            if (!film.Send(film.sound, film.soundStream, samples.get()))
                return false;
        }
        if (!film.Send(film.sound, film.soundStream, nullptr))
            return false;
    }
    // The trailer completes the MOV's index of samples, so it must follow the draining of both
    // encoders.
    return av_write_trailer(film.format) == 0;
}

} // namespace qrvbuild
