// The AVI file library's calls over the container reader and the frame decoder. Files, streams and frame
// decompressors are reference-counted objects; a call on one that no longer exists fails harmlessly.
#include "platform/avi/AviFile.h"

#include "platform/WinBase.h"
#include "platform/WinMM.h"
#include "platform/avi/AviContainer.h"
#include "platform/avi/AviFrames.h"
#include "platform/files/FileInternals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <unistd.h>

// A caller's handle on an open file. The container is shared with the streams taken from it, so
// the data stays loaded until the last stream or decompressor using it is gone, even if the file
// is released first.
struct KAviFile {
    ULONG refs = 1;
    std::shared_ptr<KAviContainer> container;
};

struct KAviStream {
    ULONG refs = 1;
    std::shared_ptr<KAviContainer> container;
    // Place in container->streams, set once by AVIFileGetStream from a valid position; StreamOf
    // indexes with it unchecked.
    size_t index = 0;
};

// Has no count of its own: one close ends it. The decoder refers into the container, so it is
// declared after it and therefore destroyed before it.
struct KAviGetFrame {
    std::shared_ptr<KAviContainer> container;
    std::unique_ptr<KAviFrameDecoder> decoder;
};

namespace {

// Addresses of the files, streams and decompressors handed out and not yet destroyed. Track and
// Forget are the two places that change it.
std::set<const void*>& Live() {
    static std::set<const void*> live;
    return live;
}

// Looks the address up without reading through it, so a handle whose object was deleted can still
// be tested.
template <class T> T* Alive(T* object) { return object && Live().count(object) ? object : nullptr; }

// The insert comes before release(), so if it throws, the unique_ptr still owns the object and
// frees it.
template <class T> T* Track(std::unique_ptr<T> object) {
    Live().insert(object.get());
    return object.release();
}

// The address leaves the set before the memory is freed, so Alive cannot accept it afterwards.
template <class T> void Forget(T* object) {
    Live().erase(object);
    delete object;
}

// The result points into the shared container and is good for as long as something holds that
// container.
const KAviStreamData* StreamOf(PAVISTREAM stream) {
    return Alive(stream) ? &stream->container->streams[stream->index] : nullptr;
}

bool IsVideo(const KAviStreamData& s) { return s.header.type == streamtypeVIDEO; }

// Samples of a stream: frames for video, dwSampleSize units of its bytes for a steady stream, else chunks.
uint64_t LengthOf(const KAviStreamData& s) {
    // Video is tested first, so a sample size in a video header has no effect on its length. For a
    // steady stream a trailing partial sample is dropped: 10002 bytes of 4-byte samples make 2500.
    if (IsVideo(s) || s.header.sampleSize == 0) {
        return s.chunks.size();
    }
    return s.totalBytes / s.header.sampleSize;
}

DWORD Clamp32(uint64_t value) { return DWORD(std::min<uint64_t>(value, 0xFFFFFFFFu)); }

// Writes *file only on success; both callers have already set it to null, which is what a failed
// open leaves behind.
HRESULT OpenContainer(PAVIFILE* file, std::unique_ptr<KAviByteSource> source) {
    std::shared_ptr<KAviContainer> container = ReadAviContainer(std::move(source));
    if (!container) {
        return AVIERR_BADFORMAT;
    }
    auto opened = std::make_unique<KAviFile>();
    opened->container = std::move(container);
    *file = Track(std::move(opened));
    return AVIERR_OK;
}

// Reads `size` bytes of a steady stream's data from byte `offset` on, across its chunks.
bool ReadStreamBytes(KAviContainer& container, const KAviStreamData& s, uint64_t offset, uint8_t* out,
                     uint64_t size) {
    // Finds the last chunk starting at or before the offset. With starts 0, 100 and 250, offset
    // 100 gives chunk 1 and offset 99 gives chunk 0. Where empty chunks share a start, the last of
    // them is chosen, which is the one that can hold data.
    auto it = std::upper_bound(s.chunkStarts.begin(), s.chunkStarts.end(), offset);
    size_t chunk = size_t(it - s.chunkStarts.begin()) - 1;
    while (size > 0) {
        if (chunk >= s.chunks.size()) {
            return false;
        }
        const uint64_t inChunk = offset - s.chunkStarts[chunk];
        // Only the first chunk can be entered part way; after it, offset equals the next chunk's
        // start. With those starts, 200 bytes from offset 120 take 130 from chunk 1 (150 - 20) and
        // then 70 from the beginning of chunk 2.
        const uint64_t take = std::min<uint64_t>(size, s.chunks[chunk].size - inChunk);
        if (take > 0 && !container.source->Read(s.chunks[chunk].offset + inChunk, out, size_t(take))) {
            return false;
        }
        out += take;
        offset += take;
        size -= take;
        ++chunk;
    }
    return true;
}

} // namespace

// Nothing needs setting up, as Live builds its set on first use, and AVIFileExit releases no
// objects.
void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR fileName, UINT mode, const void*) {
    if (file == nullptr) {
        return AVIERR_BADPARAM;
    }
    *file = nullptr;
    // The low two bits of the mode carry the access wanted, and only reading is accepted. The
    // remaining mode bits are ignored.
    if (fileName == nullptr || (mode & 0x3u) != OF_READ) {
        return AVIERR_BADPARAM;
    }
    std::string host;
    if (!MapToHostPath(fileName, host)) {
        return AVIERR_FILEOPEN;
    }
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, because the kind of
        // file is tested only after it is open. A call interrupted by a signal is tried again.
        fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 || !qrv::files::TakeRegularFile(fd)) {
        return AVIERR_FILEOPEN;
    }
    return OpenContainer(file, MakeFileByteSource(fd));
}

HRESULT AviFileOpenMemory(PAVIFILE* file, const uint8_t* data, size_t size) {
    if (file == nullptr) {
        return AVIERR_BADPARAM;
    }
    *file = nullptr;
    return OpenContainer(file, MakeMemoryByteSource(data, size));
}

HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size) {
    if (!Alive(file) || info == nullptr || size < 0) {
        return AVIERR_BADPARAM;
    }
    const KAviContainer& c = *file->container;
    // Filled in locally and then copied up to the caller's size, so a shorter structure receives
    // just its leading fields and a larger one is left untouched past the end.
    AVIFILEINFOA out{};
    out.dwMaxBytesPerSec = c.main.maxBytesPerSec;
    out.dwFlags = c.main.flags | (c.hasIndex ? AVIFILEINFO_HASINDEX : 0);
    out.dwCaps = AVIFILECAPS_CANREAD;
    out.dwStreams = DWORD(c.streams.size());
    out.dwSuggestedBufferSize = c.main.suggestedBufferSize;
    out.dwWidth = c.main.width;
    out.dwHeight = c.main.height;
    // Rate over scale is frames per second: 1000000 over 40000 microseconds per frame is 25.
    out.dwRate = 1000000;
    out.dwScale = c.main.microSecPerFrame;
    // The length in frames: the video's frame count (every one of them can be had), or without video the
    // sound's duration in frames.
    uint64_t length = 0;
    const bool hasVideo = std::any_of(c.streams.begin(), c.streams.end(), IsVideo);
    for (const KAviStreamData& s : c.streams) {
        if (IsVideo(s)) {
            length = std::max<uint64_t>(length, s.chunks.size());
        } else if (!hasVideo && s.header.rate != 0 && out.dwScale != 0) {
            // Scale over rate is the seconds one sample lasts. 44100 samples at scale 1, rate
            // 22050 last 2000000 microseconds, or 50 frames of 40000; one microsecond more rounds
            // up to 51. The zero tests above guard both divisions.
            const uint64_t micros = LengthOf(s) * s.header.scale * uint64_t(1000000) / s.header.rate;
            length = std::max<uint64_t>(length, (micros + out.dwScale - 1) / out.dwScale);
        }
    }
    out.dwLength = Clamp32(length);
    std::strcpy(out.szFileType, "AVI file");
    std::memcpy(info, &out, std::min<size_t>(size_t(size), sizeof(out)));
    return AVIERR_OK;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index) {
    if (stream == nullptr) {
        return AVIERR_BADPARAM;
    }
    *stream = nullptr;
    if (!Alive(file) || index < 0) {
        return AVIERR_BADPARAM;
    }
    // The index counts only streams of the wanted type, and type 0 counts them all. In a file of
    // video, audio, audio, asking for audio with index 1 yields the third stream.
    const auto& streams = file->container->streams;
    LONG seen = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (type != 0 && streams[i].header.type != type) {
            continue;
        }
        if (seen++ == index) {
            // Each call makes a new object with its own count, even for a stream that is already
            // open.
            auto opened = std::make_unique<KAviStream>();
            opened->container = file->container;
            opened->index = i;
            *stream = Track(std::move(opened));
            return AVIERR_OK;
        }
    }
    return AVIERR_NODATA;
}

ULONG AVIFileAddRef(PAVIFILE file) { return Alive(file) ? ++file->refs : 0; }

ULONG AVIFileRelease(PAVIFILE file) {
    if (!Alive(file)) {
        return 0;
    }
    // The count is kept in a local because Forget deletes the object that holds it.
    const ULONG left = --file->refs;
    if (left == 0) {
        Forget(file);
    }
    return left;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
    const KAviStreamData* s = StreamOf(stream);
    if (s == nullptr || info == nullptr || size < 0) {
        return AVIERR_BADPARAM;
    }
    const KAviStreamHeader& h = s->header;
    AVISTREAMINFOA out{};
    out.fccType = h.type;
    out.fccHandler = h.handler;
    out.dwFlags = h.flags;
    out.wPriority = h.priority;
    out.wLanguage = h.language;
    out.dwScale = h.scale;
    out.dwRate = h.rate;
    out.dwStart = h.start;
    out.dwLength = Clamp32(LengthOf(*s));
    out.dwInitialFrames = h.initialFrames;
    out.dwSuggestedBufferSize = h.suggestedBufferSize;
    out.dwQuality = h.quality;
    out.dwSampleSize = h.sampleSize;
    out.rcFrame = RECT{h.frame[0], h.frame[1], h.frame[2], h.frame[3]};
    out.dwFormatChangeCount = DWORD(s->paletteChanges.size());
    // At most one byte less than the field is copied; the zeroed structure supplies the
    // terminator.
    std::memcpy(out.szName, s->name.data(), std::min<size_t>(s->name.size(), sizeof(out.szName) - 1));
    std::memcpy(info, &out, std::min<size_t>(size_t(size), sizeof(out)));
    return AVIERR_OK;
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, LPVOID format, LONG* size) {
    const KAviStreamData* s = StreamOf(stream);
    if (s == nullptr || size == nullptr) {
        return AVIERR_BADPARAM;
    }
    // Worked on as a copy, so the adjustments below leave the container's stored format as it was
    // read.
    std::vector<uint8_t> stored = s->format;
    if (s->header.type == streamtypeAUDIO) {
        // A 16-byte PCM format gains its cbSize of 0; cbSize never claims more bytes than are stored.
        if (stored.size() < sizeof(WAVEFORMATEX)) {
            stored.resize(sizeof(WAVEFORMATEX), 0);
        }
        WAVEFORMATEX head;
        std::memcpy(&head, stored.data(), sizeof(head));
        // With 20 bytes stored and a cbSize of 32, cbSize becomes 2; with 50 stored and a cbSize
        // of 22, the result is cut to 40 bytes. An audio stream therefore yields at least a whole
        // WAVEFORMATEX, and the empty case below concerns other types.
        head.cbSize = WORD(std::min<size_t>(head.cbSize, stored.size() - sizeof(head)));
        std::memcpy(stored.data(), &head, sizeof(head));
        stored.resize(sizeof(head) + head.cbSize);
    }
    if (stored.empty()) {
        return AVIERR_NODATA;
    }
    // A null buffer asks only for the size needed.
    if (format == nullptr) {
        *size = LONG(stored.size());
        return AVIERR_OK;
    }
    // A short buffer gets a partial copy and still succeeds, with *size telling how much was
    // written. A negative size counts as 0.
    const size_t copied = std::min<size_t>(stored.size(), size_t(std::max<LONG>(*size, 0)));
    std::memcpy(format, stored.data(), copied);
    *size = LONG(copied);
    return AVIERR_OK;
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
                      LONG* bytes, LONG* samplesRead) {
    // Both counts are cleared before any check, so an error or a read past the end reports 0.
    if (bytes) {
        *bytes = 0;
    }
    if (samplesRead) {
        *samplesRead = 0;
    }
    const KAviStreamData* s = StreamOf(stream);
    if (s == nullptr || start < 0 || bufferSize < 0) {
        return AVIERR_BADPARAM;
    }
    const uint64_t length = LengthOf(*s);
    if (uint64_t(start) >= length) {
        return AVIERR_OK; // nothing past the end
    }
    KAviContainer& container = *stream->container;
    // Here a sample is a whole chunk: one is delivered per call whatever `samples` asks for, and
    // it is not split. Without a buffer its size is reported and nothing is read.
    if (IsVideo(*s) || s->header.sampleSize == 0) {
        const KAviChunk& chunk = s->chunks[size_t(start)];
        if (buffer != nullptr) {
            if (uint64_t(bufferSize) < chunk.size) {
                return AVIERR_BUFFERTOOSMALL;
            }
            if (!container.source->Read(chunk.offset, buffer, chunk.size)) {
                return AVIERR_FILEREAD;
            }
        }
        if (bytes) {
            *bytes = LONG(chunk.size);
        }
        if (samplesRead) {
            *samplesRead = 1;
        }
        return AVIERR_OK;
    }
    const uint64_t sampleSize = s->header.sampleSize;
    // A negative count asks for everything left. The subtraction cannot wrap, since start is
    // already known to be below length.
    uint64_t count = samples < 0 ? length - uint64_t(start) : std::min<uint64_t>(uint64_t(samples), length - uint64_t(start));
    if (buffer != nullptr) {
        if (uint64_t(bufferSize) < sampleSize) {
            return AVIERR_BUFFERTOOSMALL;
        }
        // Only whole samples are delivered: a 10-byte buffer with 4-byte samples holds 2. Without
        // a buffer this limit does not apply, and the full size is reported.
        count = std::min<uint64_t>(count, uint64_t(bufferSize) / sampleSize);
        if (!ReadStreamBytes(container, *s, uint64_t(start) * sampleSize, static_cast<uint8_t*>(buffer),
                             count * sampleSize)) {
            return AVIERR_FILEREAD;
        }
    }
    if (bytes) {
        *bytes = LONG(std::min<uint64_t>(count * sampleSize, 0x7FFFFFFF));
    }
    if (samplesRead) {
        *samplesRead = LONG(std::min<uint64_t>(count, 0x7FFFFFFF));
    }
    return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream) {
    const KAviStreamData* s = StreamOf(stream);
    return s ? LONG(s->header.start) : -1;
}

LONG AVIStreamLength(PAVISTREAM stream) {
    const KAviStreamData* s = StreamOf(stream);
    return s ? LONG(std::min<uint64_t>(LengthOf(*s), 0x7FFFFFFF)) : -1;
}

ULONG AVIStreamAddRef(PAVISTREAM stream) { return Alive(stream) ? ++stream->refs : 0; }

ULONG AVIStreamRelease(PAVISTREAM stream) {
    if (!Alive(stream)) {
        return 0;
    }
    // Destroying the stream drops only its share of the container; a decompressor opened from it
    // holds another and keeps working.
    const ULONG left = --stream->refs;
    if (left == 0) {
        Forget(stream);
    }
    return left;
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted) {
    const KAviStreamData* s = StreamOf(stream);
    if (s == nullptr || !IsVideo(*s)) {
        return nullptr;
    }
    auto frames = std::make_unique<KAviGetFrame>();
    // The container must be held before the decoder is created, as the decoder keeps references
    // into it rather than a share.
    frames->container = stream->container;
    frames->decoder = KAviFrameDecoder::Create(*frames->container, stream->index, wanted);
    if (!frames->decoder) {
        return nullptr;
    }
    return Track(std::move(frames));
}

LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG position) {
    if (!Alive(frames) || position < 0) {
        return nullptr;
    }
    // The pixels stay the decoder's: the next frame overwrites them and closing frees them, so the
    // caller must not free them.
    return const_cast<uint8_t*>(frames->decoder->Frame(uint32_t(position)));
}

HRESULT AVIStreamGetFrameClose(PGETFRAME frames) {
    if (!Alive(frames)) {
        return AVIERR_BADHANDLE;
    }
    Forget(frames);
    return AVIERR_OK;
}
