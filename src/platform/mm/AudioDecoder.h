// The one decoder of compressed wave formats: MS and IMA ADPCM, A-law, mu-law, GSM 6.10 and MPEG layer 3
// (and of 24-bit, 32-bit and floating-point PCM, which devices do not take),
// decoded by libavcodec and brought to integer PCM (8 or 16 bits, any rate and channel count) by
// libswresample. The wave mapper plays these formats through it; the compression manager converts with it.
#pragma once

#include "platform/WinMM.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#define WAVE_FORMAT_ADPCM 0x0002
#define WAVE_FORMAT_IEEE_FLOAT 0x0003
#define WAVE_FORMAT_ALAW 0x0006
#define WAVE_FORMAT_MULAW 0x0007
#define WAVE_FORMAT_IMA_ADPCM 0x0011
#define WAVE_FORMAT_GSM610 0x0031
#define WAVE_FORMAT_MPEGLAYER3 0x0055

// Integer PCM of 8, 16, 24 or 32 bits with a block align and byte rate that agree.
bool IsIntegerPcmFormat(const WAVEFORMATEX& format);

// A PCM format (tag 1, cbSize 0) of the given rate, width and channels.
WAVEFORMATEX MakePcmFormat(DWORD rate, WORD bits, WORD channels);

// The PCM format a compressed one decodes to: its channels and rate, 8 bits when it has 8, else 16.
WAVEFORMATEX SuggestPcmFormat(const WAVEFORMATEX& compressed);

// Samples in one block of a compressed format (one block is nBlockAlign bytes); 0 when the format does not
// fix it (MPEG layer 3, whose frames vary) or is not one of ours.
uint32_t SamplesPerBlock(const WAVEFORMATEX& compressed);

class KAudioDecoder {
public:
    // `format` is followed by its cbSize extra bytes; `output` must be 8- or 16-bit integer PCM. Null when
    // the format is not one of ours, is inconsistent, or the codec refuses it.
    static std::unique_ptr<KAudioDecoder> Create(const WAVEFORMATEX* format, const WAVEFORMATEX& output);
    ~KAudioDecoder();
    KAudioDecoder(const KAudioDecoder&) = delete;
    KAudioDecoder& operator=(const KAudioDecoder&) = delete;

    // Decodes every whole block (or, for layer 3, every whole frame) that `size` more bytes complete and
    // appends its PCM to `pcm`, in whole output frames; the bytes of a part block are held for the next call.
    // False when some of the input could not be decoded (it gives no sound; what could be decoded is kept).
    bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& pcm);
    // The end of the stream: decodes what is held and what the resampler still holds, then starts afresh.
    bool Flush(std::vector<uint8_t>& pcm);
    // Forgets every held byte and all codec state: the next bytes begin a new stream (after a seek).
    void Reset();

    // The most PCM bytes that `inputBytes` more bytes can give (with what is held now).
    size_t MaxOutputBytes(size_t inputBytes) const;
    const WAVEFORMATEX& SourceFormat() const;
    const WAVEFORMATEX& OutputFormat() const;

private:
    struct Impl;
    explicit KAudioDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};
