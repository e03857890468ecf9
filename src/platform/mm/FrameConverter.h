// Brings decoded frames of any sample format, rate and channel layout to one integer PCM format, for the
// audio decoder and the sound file reader.
#pragma once

#include "platform/WinMM.h"

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
struct AVChannelLayout;
struct AVCodecContext;
struct AVFrame;
struct SwrContext;
}

// Quiets libav's own messages once: bad input gets our errors, not lines on stderr.
void SilenceCodecLog();
void DefaultLayout(AVChannelLayout& layout, int channels);

class KFrameConverter {
public:
    // `output`: 8- or 16-bit integer PCM.
    explicit KFrameConverter(const WAVEFORMATEX& output);
    ~KFrameConverter();
    KFrameConverter(const KFrameConverter&) = delete;
    KFrameConverter& operator=(const KFrameConverter&) = delete;

    // Appends the frame's samples in the output format (what the resampler holds back comes later).
    bool Add(const AVFrame& frame, std::vector<uint8_t>& pcm);
    // Appends what the resampler still holds.
    bool Drain(std::vector<uint8_t>& pcm);
    void Reset();

private:
    bool SetUp(const AVFrame& frame);
    bool SetChannelMatrix(int inChannels);
    bool Convert(const uint8_t** planes, int count, std::vector<uint8_t>& pcm);

    WAVEFORMATEX m_Output;
    SwrContext* m_Resampler = nullptr;
    // What the resampler was set up for.
    int m_Format = -1;
    int m_Rate = 0;
    int m_Channels = 0;
};

// Takes every frame the codec has ready through the converter (each shown to `seen` first); false when the
// codec or converter failed.
bool ReceiveDecodedFrames(AVCodecContext* context, AVFrame* frame, KFrameConverter& converter,
                          std::vector<uint8_t>& pcm, const std::function<void(const AVFrame&)>& seen = {});
