/*
 * Serves ranges of a sound stream as PCM from a window of decoded sample frames, described by
 * m_firstSample and m_sampleCount and kept in m_buffer. The constructor settles the output format,
 * the track length and, by a trial conversion, how many sample frames a source block yields; that
 * number picks the decoding path. When a range is not in the window, Read has Decode refill it, in
 * whole blocks or by a forward run. Both paths gather stream bytes in m_input through ReadStream,
 * and Convert turns them into PCM unless they are PCM already.
 */
#include "media/KXAVIAudioDecoder.h"

#include "platform/mm/AudioDecoder.h"
#include "platform/winsys/EventLog.h"

#include <algorithm>
#include <cstring>

namespace {

// Layer-3 sound (whose frames vary) is read and converted this many stream bytes at a time.
constexpr int64_t kSequentialPiece = 4096;

} // namespace

KXAVIAudioDecoder::KXAVIAudioDecoder(const WAVEFORMATEX* sourceFormat, PAVISTREAM audioStream,
                                     uint32_t samplesPerFrame)
    : m_sourceFormat(sourceFormat), m_audioStream(audioStream) {
    m_pcmFormat = SuggestPcmFormat(*sourceFormat);
    // Bytes of one sample frame over all channels. It is used as a divisor, hence the floor of 1.
    m_bytesPerSample = std::max<uint32_t>(m_pcmFormat.nBlockAlign, 1);
    m_bufferSize = size_t(samplesPerFrame) * m_bytesPerSample + sourceFormat->nBlockAlign;
    m_buffer.reserve(m_bufferSize);

    AVISTREAMINFOA info{};
    if (AVIStreamInfoA(audioStream, &info, sizeof(info)) != AVIERR_OK) {
        return; // silent
    }
    m_streamSampleSize = info.dwSampleSize;
    m_streamLength = info.dwLength;
    m_direct = IsIntegerPcmFormat(*sourceFormat) && sourceFormat->wBitsPerSample <= 16 && m_streamSampleSize > 0;
    // Both branches count sample frames. A converted track of 50 stream samples with scale 1152,
    // rate 44100 and 44100 Hz gives 50 * 1152 * 44100 / 44100 = 57600.
    if (m_direct) {
        m_totalSamples = uint64_t(m_streamLength) * m_streamSampleSize / std::max<WORD>(sourceFormat->nBlockAlign, 1);
    } else if (info.dwRate != 0) {
        // The track's duration, in sample frames of its rate.
        m_totalSamples = uint64_t(m_streamLength) * info.dwScale * sourceFormat->nSamplesPerSec / info.dwRate;
    }
    if (!ProbeBlockSamples()) {
        m_samplesPerBlock = -1;
        return;
    }
    // The probe used and closed a conversion stream of its own, so this one starts with no
    // leftover state.
    if (!m_direct && acmStreamOpen(&m_acmStream, nullptr, m_sourceFormat, &m_pcmFormat, nullptr, 0, 0,
                                   ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
        m_samplesPerBlock = -1;
    }
}

KXAVIAudioDecoder::~KXAVIAudioDecoder() {
    if (m_acmStream) {
        acmStreamClose(m_acmStream, 0);
    }
}

bool KXAVIAudioDecoder::ReadStream(int64_t start, int64_t samples) {
    m_input.clear();
    // A stream of varying sample sizes gives one chunk per read.
    while (samples > 0 && start < m_streamLength) {
        LONG bytes = 0;
        LONG got = 0;
        // With a null buffer the call only tells how many bytes and samples a read would give; the
        // second call then fetches them.
        if (AVIStreamRead(m_audioStream, LONG(start), LONG(samples), nullptr, 0, &bytes, &got) != AVIERR_OK ||
            got <= 0) {
            break;
        }
        const size_t at = m_input.size();
        m_input.resize(at + size_t(bytes));
        if (AVIStreamRead(m_audioStream, LONG(start), got, m_input.data() + at, bytes, &bytes, &got) != AVIERR_OK) {
            // A failed read drops its own bytes but keeps those of earlier rounds.
            m_input.resize(at);
            break;
        }
        m_input.resize(at + size_t(bytes));
        start += got;
        samples -= got;
    }
    return !m_input.empty();
}

bool KXAVIAudioDecoder::Convert(HACMSTREAM stream, bool start, bool end, std::vector<uint8_t>& out) {
    DWORD most = 0;
    // The answer is an upper bound, so `out` is grown to it and afterwards cut back to the whole
    // sample frames written: 4411 bytes at 4 each leave 4408.
    if (acmStreamSize(stream, DWORD(m_input.size()), &most, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) {
        return false;
    }
    const size_t at = out.size();
    out.resize(at + most);
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = m_input.data();
    header.cbSrcLength = DWORD(m_input.size());
    header.pbDst = out.data() + at;
    header.cbDstLength = most;
    if (acmStreamPrepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) {
        out.resize(at);
        return false;
    }
    const MMRESULT converted = acmStreamConvert(
        stream, &header,
        ACM_STREAMCONVERTF_BLOCKALIGN | (start ? ACM_STREAMCONVERTF_START : 0) | (end ? ACM_STREAMCONVERTF_END : 0));
    acmStreamUnprepareHeader(stream, &header, 0);
    const size_t used = converted == MMSYSERR_NOERROR ? header.cbDstLengthUsed : 0;
    out.resize(at + used / m_bytesPerSample * m_bytesPerSample);
    return converted == MMSYSERR_NOERROR;
}

// Converts the start of the stream and counts what comes out: 4072 bytes at 2 a sample frame make
// 2036 samples a block. An empty result is a failure, which also keeps DecodeBlocks from dividing
// by 0.
bool KXAVIAudioDecoder::ProbeBlockSamples() {
    if (m_direct) {
        m_samplesPerBlock = 1;
        return true;
    }
    HACMSTREAM probe = nullptr;
    if (acmStreamOpen(&probe, nullptr, m_sourceFormat, &m_pcmFormat, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
        MMSYSERR_NOERROR) {
        // A sound format we have no decoder for plays silently, noted once in the log.
        LogEvent(KLogRecord("error").Str("what", "avi_sound").Int("format_tag", m_sourceFormat->wFormatTag));
        return false;
    }
    const bool sequential = SamplesPerBlock(*m_sourceFormat) == 0;
    const int64_t streamSamples = sequential ? (m_streamSampleSize ? kSequentialPiece : 1)
                                             : (m_streamSampleSize ? std::max<int64_t>(m_sourceFormat->nBlockAlign / m_streamSampleSize, 1) : 1);
    std::vector<uint8_t> out;
    const bool converted = ReadStream(0, streamSamples) && Convert(probe, true, false, out);
    acmStreamClose(probe, 0);
    if (!converted || out.empty()) {
        return false;
    }
    m_samplesPerBlock = sequential ? 0 : int64_t(out.size() / m_bytesPerSample);
    return true;
}

// True only when the whole range lies in the window; a partial overlap is decoded again.
bool KXAVIAudioDecoder::Holds(uint64_t first, uint32_t count) const {
    return m_sampleCount > 0 && first >= m_firstSample && first + count <= m_firstSample + m_sampleCount;
}

void KXAVIAudioDecoder::Reserve(size_t bytes) {
    m_bufferSize = bytes;
    m_buffer.reserve(bytes);
}

// Widens the range to whole blocks, since decoding begins at a block's start. With 1000 samples a
// block, 1000 samples from 2500 become 2 blocks from 2000, covering 2000 to 3999.
bool KXAVIAudioDecoder::DecodeBlocks(uint64_t first, uint32_t count) {
    const uint64_t perBlock = uint64_t(m_samplesPerBlock);
    const uint64_t start = first - first % perBlock;
    const uint64_t blocks = (first + count - start + perBlock - 1) / perBlock;
    const uint64_t samples = blocks * perBlock;
    if (samples * m_bytesPerSample > m_bufferSize) {
        Reserve(size_t(samples * m_bytesPerSample));
    }
    m_buffer.clear();
    // Emptied before reading, so a failure leaves no window claiming samples the buffer lacks.
    m_sampleCount = 0;
    m_firstSample = start;
    if (m_direct) {
        const uint64_t byte = start * m_sourceFormat->nBlockAlign;
        if (!ReadStream(int64_t(byte / m_streamSampleSize), int64_t(samples * m_sourceFormat->nBlockAlign / m_streamSampleSize))) {
            return false;
        }
        m_buffer.assign(m_input.begin(), m_input.end());
    } else {
        const int64_t streamPerBlock =
            m_streamSampleSize ? std::max<int64_t>(m_sourceFormat->nBlockAlign / m_streamSampleSize, 1) : 1;
        if (!ReadStream(int64_t(start / perBlock) * streamPerBlock, int64_t(blocks) * streamPerBlock) ||
            !Convert(m_acmStream, true, false, m_buffer)) {
            return false;
        }
    }
    m_sampleCount = m_buffer.size() / m_bytesPerSample;
    return m_sampleCount > 0;
}

bool KXAVIAudioDecoder::DecodeSequential(uint64_t first, uint32_t count) {
    // Layer-3 frames lean on the ones before: a step back starts again from the beginning.
    bool start = false;
    if (first < m_firstSample || (m_nextStreamSample == 0 && m_sampleCount == 0)) {
        m_nextStreamSample = 0;
        m_firstSample = 0;
        m_sampleCount = 0;
        m_buffer.clear();
        start = true;
    }
    // Going forward converts everything in between. The position moves on before the read, so a
    // piece that gives nothing is not tried again.
    while (m_firstSample + m_sampleCount < first + count && m_nextStreamSample < m_streamLength) {
        const int64_t piece = m_streamSampleSize ? kSequentialPiece : 1;
        const int64_t from = m_nextStreamSample;
        m_nextStreamSample += piece;
        if (!ReadStream(from, piece)) {
            break;
        }
        // The last piece also gives what the decoder still holds.
        if (!Convert(m_acmStream, start, m_nextStreamSample >= m_streamLength, m_buffer)) {
            return false;
        }
        start = false;
        // Only what lies from `first` on is kept.
        m_sampleCount = m_buffer.size() / m_bytesPerSample;
        // With a window of 1152 samples from 0 and `first` at 5000, all are dropped and the window
        // stands empty at 1152 for the next piece.
        if (first > m_firstSample) {
            const uint64_t drop = std::min<uint64_t>(first - m_firstSample, m_sampleCount);
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + long(drop * m_bytesPerSample));
            m_firstSample += drop;
            m_sampleCount -= drop;
        }
    }
    return m_sampleCount > 0;
}

bool KXAVIAudioDecoder::Decode(uint64_t first, uint32_t count) {
    if (Holds(first, count)) {
        return true;
    }
    return m_samplesPerBlock == 0 ? DecodeSequential(first, count) : DecodeBlocks(first, count);
}

bool KXAVIAudioDecoder::Read(uint64_t first, uint32_t count, void* buffer, uint32_t& bytes) {
    if (m_samplesPerBlock == -1 || count == 0 || uint64_t(bytes) < uint64_t(count) * m_bytesPerSample) {
        return false;
    }
    // A failed decode may still have left samples, and the check below decides whether they serve.
    if (!Holds(first, count) && !Decode(first, count) && m_sampleCount == 0) {
        return false;
    }
    if (first < m_firstSample || first >= m_firstSample + m_sampleCount) {
        return false;
    }
    // When 300 sample frames of 4 bytes are left and 1000 are asked for, 1200 bytes are copied and
    // reported.
    const uint64_t available = (m_firstSample + m_sampleCount - first) * m_bytesPerSample;
    const uint32_t given = uint32_t(std::min<uint64_t>(uint64_t(count) * m_bytesPerSample, available));
    std::memcpy(buffer, m_buffer.data() + (first - m_firstSample) * m_bytesPerSample, given);
    bytes = given;
    return true;
}
