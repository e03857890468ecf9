/*
 * Turns decoded audio frames into interleaved 8- or 16-bit PCM appended to a caller's vector.
 * ReceiveDecodedFrames empties the codec and hands its frames to Add, which builds the resampler
 * for the first frame and rebuilds it when the format, rate or channel count changes. The samples
 * pass through Convert, where a null input flushes what the resampler held back. Drain has to
 * follow the last frame, or that tail is missing.
 */
#include "platform/mm/FrameConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <mutex>

void SilenceCodecLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The layout passed in must be initialised, at least to zeros, because whatever it holds is
// released first.
void DefaultLayout(AVChannelLayout& layout, int channels) {
    av_channel_layout_uninit(&layout);
    av_channel_layout_default(&layout, channels);
}

KFrameConverter::KFrameConverter(const WAVEFORMATEX& output) : m_Output(output) {}

KFrameConverter::~KFrameConverter() {
    swr_free(&m_Resampler);
}

void KFrameConverter::Reset() {
    swr_free(&m_Resampler);
    // Values that no decoded frame has, so the next Add builds a new resampler. Samples still held
    // are dropped, not appended.
    m_Format = -1;
    m_Rate = 0;
    m_Channels = 0;
}

// A device plays a mono sound at full level on both sides and mixes stereo down to mono by halves, where
// the resampler's own matrix would pan by speaker positions.
bool KFrameConverter::SetChannelMatrix(int inChannels) {
    const int outChannels = m_Output.nChannels;
    if (inChannels == outChannels)
        return true;
    // One row for each output channel, one column for each input. Stereo to mono gives {0.5, 0.5}
    // and mono to stereo {1, 1}; six channels to stereo keep the first two and drop the rest.
    std::vector<double> matrix(size_t(outChannels) * inChannels, 0.0);
    for (int out = 0; out < outChannels; ++out)
        for (int in = 0; in < inChannels; ++in)
            if (inChannels == 1)
                matrix[size_t(out) * inChannels] = 1.0;
            else if (outChannels == 1)
                matrix[in] = 1.0 / inChannels;
            else if (in == out)
                matrix[size_t(out) * inChannels + in] = 1.0;
    return swr_set_matrix(m_Resampler, matrix.data(), inChannels) >= 0;
}

bool KFrameConverter::SetUp(const AVFrame& decoded) {
    const int channels = decoded.ch_layout.nb_channels;
    swr_free(&m_Resampler);
    AVChannelLayout in{};
    if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        DefaultLayout(in, channels);
    else if (av_channel_layout_copy(&in, &decoded.ch_layout) < 0)
        return false;
    AVChannelLayout out{};
    DefaultLayout(out, m_Output.nChannels);
    const AVSampleFormat outFormat = m_Output.wBitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    const int made =
        swr_alloc_set_opts2(&m_Resampler, &out, outFormat, static_cast<int>(m_Output.nSamplesPerSec), &in,
                            static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // The matrix can be set only between allocation and swr_init, hence the order of these tests.
    if (made < 0 || !SetChannelMatrix(channels) || swr_init(m_Resampler) < 0) {
        swr_free(&m_Resampler);
        return false;
    }
    m_Format = decoded.format;
    m_Rate = decoded.sample_rate;
    m_Channels = channels;
    return true;
}

// Converts `count` frames (none: what the resampler holds) and appends them.
bool KFrameConverter::Convert(const uint8_t** planes, int count, std::vector<uint8_t>& pcm) {
    if (!m_Resampler)
        return true;
    const int room = swr_get_out_samples(m_Resampler, count);
    if (room < 0)
        return false;
    if (room == 0)
        return true;
    const size_t start = pcm.size();
    pcm.resize(start + size_t(room) * m_Output.nBlockAlign);
    uint8_t* out = pcm.data() + start;
    const int made = swr_convert(m_Resampler, &out, room, planes, count);
    // The vector grew by an upper bound and keeps only what was made: with 4-byte frames, room for
    // 1040 and 1024 made leave 4096 bytes.
    pcm.resize(start + size_t(std::max(made, 0)) * m_Output.nBlockAlign);
    return made >= 0;
}

bool KFrameConverter::Add(const AVFrame& frame, std::vector<uint8_t>& pcm) {
    if (frame.nb_samples <= 0 || frame.ch_layout.nb_channels <= 0)
        return true;
    bool fine = true;
    if (frame.format != m_Format || frame.sample_rate != m_Rate ||
        frame.ch_layout.nb_channels != m_Channels) {
        fine = Drain(pcm); // what the old set-up holds comes first
        if (!SetUp(frame))
            return false;
    }
    return Convert(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples, pcm) && fine;
}

bool KFrameConverter::Drain(std::vector<uint8_t>& pcm) {
    return Convert(nullptr, 0, pcm);
}

bool ReceiveDecodedFrames(AVCodecContext* context, AVFrame* frame, KFrameConverter& converter,
                          std::vector<uint8_t>& pcm, const std::function<void(const AVFrame&)>& seen) {
    bool fine = true;
    for (;;) {
        const int received = avcodec_receive_frame(context, frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return fine;
        if (received < 0)
            return false;
        if (seen)
            seen(*frame);
        // Add stands before fine, so a frame that fails to convert does not stop the codec from
        // being emptied; the failure is still returned at the end.
        fine = converter.Add(*frame, pcm) && fine;
        av_frame_unref(frame);
    }
}
