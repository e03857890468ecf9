// The PCM of an AVI file's sound stream: 8- or 16-bit samples (as wide as the source's, never wider),
// converted a block at a time through the compression manager into one reused buffer.
#pragma once

#include "platform/WinACM.h"
#include "platform/WinAVIFile.h"
#include "platform/WinMM.h"

#include <cstdint>
#include <vector>

class KXAVIAudioDecoder {
public:
    // The source format (with its extra bytes) and the stream are not owned; samplesPerFrame sizes the
    // buffer (one video frame's worth of sound).
    KXAVIAudioDecoder(const WAVEFORMATEX* sourceFormat, PAVISTREAM audioStream, uint32_t samplesPerFrame);
    ~KXAVIAudioDecoder();
    KXAVIAudioDecoder(const KXAVIAudioDecoder&) = delete;
    KXAVIAudioDecoder& operator=(const KXAVIAudioDecoder&) = delete;

    // The PCM that Read delivers: the source's channels and rate, 8 bits when the source has 8, else 16.
    const WAVEFORMATEX& GetPcmFormat() const { return m_pcmFormat; }
    // Sample frames in the whole track (from its duration), and whether it gives any sound at all.
    uint64_t GetSampleCount() const { return m_totalSamples; }
    bool IsSilent() const { return m_samplesPerBlock == -1; }

    // Copies up to `count` sample frames from sample `first` into `buffer`; `bytes` holds the buffer's size
    // and becomes the bytes copied (fewer at the end of the track). False when nothing can be given.
    bool Read(uint64_t first, uint32_t count, void* buffer, uint32_t& bytes);

private:
    bool Decode(uint64_t first, uint32_t count);
    bool DecodeBlocks(uint64_t first, uint32_t count);
    bool DecodeSequential(uint64_t first, uint32_t count);
    void Reserve(size_t bytes);
    bool ProbeBlockSamples();
    // Reads whole stream samples from `start` into m_input; false when the stream gives nothing.
    bool ReadStream(int64_t start, int64_t samples);
    // Converts m_input through `stream`, appending to `out`: `start` at a new position, `end` at the last.
    bool Convert(HACMSTREAM stream, bool start, bool end, std::vector<uint8_t>& out);
    bool Holds(uint64_t first, uint32_t count) const;

    const WAVEFORMATEX* m_sourceFormat;
    PAVISTREAM m_audioStream;
    std::vector<uint8_t> m_buffer;
    size_t m_bufferSize = 0;
    uint64_t m_firstSample = 0;
    uint64_t m_sampleCount = 0;
    uint32_t m_bytesPerSample = 0;
    // Samples in one block of the source; 0 for a source decoded in sequence (layer 3, whose frames vary);
    // -1 when the source cannot be decoded.
    int64_t m_samplesPerBlock = -1;
    HACMSTREAM m_acmStream = nullptr;

    WAVEFORMATEX m_pcmFormat{};
    bool m_direct = false;          // 8- or 16-bit PCM, read as it is stored
    uint32_t m_streamSampleSize = 0; // bytes of one stream sample; 0: one chunk is one sample
    int64_t m_streamLength = 0;
    uint64_t m_totalSamples = 0;
    std::vector<uint8_t> m_input;
    int64_t m_nextStreamSample = 0; // sequential decoding: the next stream sample to convert
};
