// Conversion streams over the audio decoder, in a table of handles that are never handed out twice.
#include "platform/WinACM.h"

#include "platform/mm/AudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// State of one open conversion. Owned by the table, so erasing the entry also frees the decoder
// and drops undelivered output.
struct AcmStream {
    std::unique_ptr<KAudioDecoder> decoder;
    std::vector<uint8_t> pending; // output that did not fit the last destination
};

std::map<uint32_t, AcmStream>& Streams() {
    static std::map<uint32_t, AcmStream> streams;
    return streams;
}

uint32_t g_lastStream = 0;

// Returns null for an unknown or closed handle. The pointer survives the opening of other streams,
// because map insertion does not move existing entries, but not the closing of its own.
AcmStream* Find(HACMSTREAM stream) {
    auto it = Streams().find(stream.id);
    return it == Streams().end() ? nullptr : &it->second;
}

bool HeaderFits(const ACMSTREAMHEADER* header) {
    return header != nullptr && header->cbStruct >= sizeof(ACMSTREAMHEADER);
}

} // namespace

MMRESULT acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER, const WAVEFORMATEX* source,
                       const WAVEFORMATEX* destination, const void* filter, DWORD_PTR callback, DWORD_PTR,
                       DWORD flags) {
    // Cleared before any check, so a failed open leaves the caller with a null handle.
    if (stream) {
        *stream = nullptr;
    }
    if (source == nullptr || destination == nullptr || filter != nullptr || callback != 0 ||
        (flags & ACM_STREAMOPENF_ASYNC)) {
        return MMSYSERR_INVALPARAM;
    }
    // A query also builds a real decoder: whether creation succeeds is the answer, and the decoder
    // is then discarded without using up an id.
    std::unique_ptr<KAudioDecoder> decoder = KAudioDecoder::Create(source, *destination);
    if (!decoder) {
        return ACMERR_NOTPOSSIBLE;
    }
    if (flags & ACM_STREAMOPENF_QUERY) {
        return MMSYSERR_NOERROR;
    }
    // Tested only after the query has returned, since a query needs nowhere to store a handle.
    if (stream == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    const uint32_t id = ++g_lastStream;
    Streams()[id].decoder = std::move(decoder);
    *stream = HACMSTREAM(id);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, LPDWORD output, DWORD flags) {
    AcmStream* s = Find(stream);
    if (s == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (output == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    const WAVEFORMATEX& in = s->decoder->SourceFormat();
    const WAVEFORMATEX& out = s->decoder->OutputFormat();
    if ((flags & ACM_STREAMSIZEF_DESTINATION) == 0) {
        // Pending bytes count too, because the next conversion can deliver them along with new
        // output.
        const size_t most = s->decoder->MaxOutputBytes(input) + s->pending.size();
        *output = DWORD(std::min<size_t>(most, 0xFFFFFFFFu));
        return MMSYSERR_NOERROR;
    }
    // Source bytes for that much output, by the two byte rates, in whole source blocks.
    const uint64_t bytes = uint64_t(input) * in.nAvgBytesPerSec / std::max<DWORD>(out.nAvgBytesPerSec, 1);
    // For 10000 output bytes at 4000 source and 16000 output bytes per second, bytes is 2500; with
    // 1024-byte blocks the answer is 2048. The lower bound of 1 here and above prevents division
    // by zero.
    const uint64_t align = std::max<WORD>(in.nBlockAlign, 1);
    *output = DWORD(std::min<uint64_t>(bytes / align * align, 0xFFFFFFFFu));
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
    if (Find(stream) == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    // A null buffer is accepted only when its length is zero.
    if (!HeaderFits(header) || (header->cbSrcLength > 0 && header->pbSrc == nullptr) ||
        (header->cbDstLength > 0 && header->pbDst == nullptr)) {
        return MMSYSERR_INVALPARAM;
    }
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

// Decodes into the stream's pending buffer, then hands over as much as the destination holds. The
// header must have been prepared; the used lengths report what was consumed and delivered.
MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags) {
    AcmStream* s = Find(stream);
    if (s == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!HeaderFits(header)) {
        return MMSYSERR_INVALPARAM;
    }
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) {
        return ACMERR_UNPREPARED;
    }
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    // Starting afresh also discards leftovers, which would otherwise come out ahead of the new
    // sound.
    if (flags & ACM_STREAMCONVERTF_START) {
        s->decoder->Reset();
        s->pending.clear();
    }
    size_t used = header->cbSrcLength;
    if (flags & ACM_STREAMCONVERTF_BLOCKALIGN) {
        const size_t align = std::max<WORD>(s->decoder->SourceFormat().nBlockAlign, 1);
        // With 300-byte blocks, 1000 source bytes become 900; cbSrcLengthUsed tells the caller
        // that 100 were not taken.
        used -= used % align;
    }
    bool fine = used == 0 || s->decoder->Decode(header->pbSrc, used, s->pending);
    if (flags & ACM_STREAMCONVERTF_END) {
        // Flush stands before && so that it runs even after a failed decode.
        fine = s->decoder->Flush(s->pending) && fine;
    }
    // With 5000 bytes pending and room for 4096, 904 stay behind for the next call, which may
    // bring no source at all.
    const size_t given = std::min<size_t>(s->pending.size(), header->cbDstLength);
    if (given > 0) {
        std::memcpy(header->pbDst, s->pending.data(), given);
    }
    s->pending.erase(s->pending.begin(), s->pending.begin() + long(given));
    header->cbSrcLengthUsed = DWORD(used);
    header->cbDstLengthUsed = DWORD(given);
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    // A decoding error is reported only here, after available output and both lengths have been
    // handed back.
    return fine ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
    if (Find(stream) == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!HeaderFits(header)) {
        return MMSYSERR_INVALPARAM;
    }
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) {
        return ACMERR_UNPREPARED;
    }
    // Only the prepared mark is removed; the done mark and the used lengths stay readable.
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamReset(HACMSTREAM stream, DWORD) {
    AcmStream* s = Find(stream);
    if (s == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    s->decoder->Reset();
    s->pending.clear();
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD) {
    // Erase returns the number of entries removed, so closing a handle twice gives
    // MMSYSERR_INVALHANDLE.
    return Streams().erase(stream.id) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}
