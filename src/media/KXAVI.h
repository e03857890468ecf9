// An AVI file as a video stream: its frames through the AVI file library, and its sound track as PCM for
// the video's wave source.
#pragma once

#include "media/KXAVIAudioDecoder.h"
#include "media/KXVideoStream.h"
#include "platform/WinAVIFile.h"
#include "platform/WinMM.h"

#include <cstdint>
#include <memory>
#include <vector>

class KXAVI : public KXVideoStream {
public:
    KXAVI();
    ~KXAVI() override;
    KXAVI(const KXAVI&) = delete;
    KXAVI& operator=(const KXAVI&) = delete;

    // False when the file cannot be read, has neither a usable video nor a usable sound stream, its video
    // has no frames, frames outside the size caps or no decoder, or frame 0 cannot be decoded.
    bool Open(const char* path, int32_t displayDepth);
    void Close() override;
    bool HasVideo() const override { return m_hasVideo != 0; }
    bool HasAudio() const override { return m_hasAudio != 0; }
    void GetTiming(uint32_t& frameCount, uint32_t& frameTime) override;
    // The video stream's own format (its compression included); null without video.
    const BITMAPINFOHEADER* GetFormat() override;
    bool DecodeFrame(uint32_t index, int32_t& frameTime) override;
    QRVDIB* GetFrameImage() override { return m_frameImage.get(); }
    QRVDIB* GetFrameMask() override { return nullptr; }

    // The sound stream's format as stored in the file (with its extra bytes), or null.
    const WAVEFORMATEX* GetAudioFormat() const;
    // The PCM that ReadAudio delivers (tag 1, 8 or 16 bits), or null without sound.
    const WAVEFORMATEX* GetPcmFormat() const;
    // The whole track in bytes of that PCM.
    uint32_t GetPcmLength() const;
    // The sound stream's initial frames (its header's dwInitialFrames).
    uint32_t GetAudioInitialFrames() const { return m_hasAudio ? m_audioInfo.dwInitialFrames : 0; }
    // PCM bytes from byte `position` of the PCM track; `bytes` holds the buffer's size and becomes what was
    // given (fewer at the end of the track). False without sound, past its end, or when it cannot be decoded.
    bool ReadAudio(uint32_t position, void* buffer, uint32_t& bytes);

private:
    bool OpenVideo();
    bool OpenAudio();

    std::unique_ptr<QRVDIB> m_frameImage;
    std::vector<uint8_t> m_formatBuffer;
    std::unique_ptr<KXAVIAudioDecoder> m_audioDecoder;
    PAVIFILE m_file = nullptr;
    PAVISTREAM m_videoStream = nullptr;
    PAVISTREAM m_audioStream = nullptr;
    AVISTREAMINFOA m_videoInfo{};
    AVISTREAMINFOA m_audioInfo{};
    std::vector<uint8_t> m_audioFormat;
    PGETFRAME m_getFrame = nullptr;
    AVIFILEINFOA m_fileInfo{};
    int32_t m_hasVideo = 0;
    int32_t m_hasAudio = 0;
    uint32_t m_samplesPerFrame = 0;
    uint32_t m_audioBytes = 0;
};
