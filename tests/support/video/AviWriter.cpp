/*
 * Builds the whole AVI in memory, then cuts it if asked and hands it back or writes it to disk. A
 * list's size is unknown when it opens, so it starts as zero and is patched on closing, which
 * means lists must close innermost first. The headers come first, then the media data, where step
 * i holds video frame i followed by audio chunk i. Each chunk's position is recorded as it is
 * written, and those records become either the idx1 table or the OpenDML indexes, whose slots were
 * reserved in the headers.
 */
#include "support/video/AviWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace qrvtest {

namespace {

// A growing byte buffer that stores numbers least significant byte first, whatever the host's
// order. Positions are offsets from the start, not pointers, so they stay valid while the vector
// grows.
class Bytes {
public:
    std::vector<uint8_t> out;

    size_t Size() const { return out.size(); }
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void U64(uint64_t v) {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void Tag(const char* fourcc) { out.insert(out.end(), fourcc, fourcc + 4); }
    void Raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    // Overwrites four bytes that must already exist; it never extends the buffer.
    void Patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
        }
    }
    void Patch64(size_t at, uint64_t v) {
        Patch32(at, uint32_t(v));
        Patch32(at + 4, uint32_t(v >> 32));
    }
    // Starts a chunk (or a RIFF/LIST with its type); answers where its size goes.
    size_t Begin(const char* id, const char* listType = nullptr) {
        Tag(id);
        const size_t at = Size();
        U32(0);
        if (listType) {
            Tag(listType);
        }
        return at;
    }
    // The stated size leaves out the id, the size field and the pad byte. For 3 data bytes, Size()
    // - sizeAt is 7, so 3 is stored and one zero follows to keep the next chunk on an even offset.
    // The pad does count in the enclosing list's size, as that list is closed later.
    void End(size_t sizeAt) {
        Patch32(sizeAt, uint32_t(Size() - sizeAt - 4));
        if ((Size() - sizeAt) % 2) {
            U8(0);
        }
    }
    // Answers the offset of the chunk's id, four bytes before the size field that Begin gives,
    // because the index entries are computed from the header.
    size_t Chunk(const char* id, const std::vector<uint8_t>& data) {
        const size_t header = Size();
        const size_t at = Begin(id);
        Raw(data.data(), data.size());
        End(at);
        return header;
    }
};

struct IndexEntry {
    std::string id;
    uint32_t flags;
    size_t header; // offset of the chunk's header in the file
    uint32_t size;
};

constexpr uint32_t kKeyFrame = 0x10;

std::vector<uint8_t> PaletteChangeBytes(const AviPaletteChange& change) {
    Bytes b;
    b.U8(change.first);
    // The count has one byte, so a full table of 256 colours is stored as 0.
    b.U8(uint8_t(change.colours.size() == 256 ? 0 : change.colours.size()));
    b.U16(0);
    // The palette record wants red first while RGBQUAD holds blue first in memory, so the colours
    // cannot be copied as a block.
    for (const RGBQUAD& c : change.colours) {
        b.U8(c.rgbRed);
        b.U8(c.rgbGreen);
        b.U8(c.rgbBlue);
        b.U8(0);
    }
    return b.out;
}

// Rate divided by scale gives the samples per second: rate 15 with scale 1 is 15 frames a second.
// The four 16-bit values at the end are the destination rectangle, left and top being 0.
void StreamHeader(Bytes& b, const char* type, uint32_t handler, uint32_t initialFrames, uint32_t scale,
                  uint32_t rate, uint32_t length, uint32_t sampleSize, int16_t width, int16_t height) {
    const size_t at = b.Begin("strh");
    b.Tag(type);
    b.U32(handler);
    b.U32(0);  // flags
    b.U16(0);  // priority
    b.U16(0);  // language
    b.U32(initialFrames);
    b.U32(scale);
    b.U32(rate);
    b.U32(0); // start
    b.U32(length);
    b.U32(0);          // suggested buffer size
    b.U32(0xFFFFFFFF); // quality
    b.U32(sampleSize);
    b.U16(0);
    b.U16(0);
    b.U16(uint16_t(width));
    b.U16(uint16_t(height));
    b.End(at);
}

// The OpenDML super index, with room for `parts` entries filled in later; answers where they start.
size_t ReserveSuperIndex(Bytes& b, const char* chunkId, size_t parts) {
    const size_t at = b.Begin("indx");
    b.U16(4);
    b.U8(0);
    b.U8(0); // index of indexes
    b.U32(uint32_t(parts));
    b.Tag(chunkId);
    b.U32(0);
    b.U32(0);
    b.U32(0);
    // Each entry takes 16 bytes: a 64-bit file offset, the index chunk's size and its duration.
    // They must be reserved now, since adding them later would shift every offset recorded after
    // this point.
    const size_t entries = b.Size();
    for (size_t i = 0; i < parts * 16; ++i) {
        b.U8(0);
    }
    b.End(at);
    return entries;
}

} // namespace

std::vector<uint8_t> WaveFormatBytes(const WAVEFORMATEX& format, const std::vector<uint8_t>& extra) {
    WAVEFORMATEX head = format;
    // The count always follows `extra`, whatever cbSize the caller's format carried.
    head.cbSize = uint16_t(extra.size());
    std::vector<uint8_t> bytes(sizeof(head) + extra.size());
    std::memcpy(bytes.data(), &head, sizeof(head));
    if (!extra.empty()) {
        std::memcpy(bytes.data() + sizeof(head), extra.data(), extra.size());
    }
    return bytes;
}

std::vector<uint8_t> WriteAvi(const AviFileSpec& spec) {
    const AviVideoTrack* video = spec.video ? &*spec.video : nullptr;
    const AviAudioTrack* audio = spec.audio ? &*spec.audio : nullptr;
    const bool openDml = spec.index == AviIndex::OpenDml;
    const std::string videoNumber = "00";
    // Chunk ids start with the stream's number, which is the order of the strl lists below. Sound
    // is therefore stream 00 when there is no video.
    const std::string audioNumber = video ? "01" : "00";
    const bool videoRaw = video && video->compression == BI_RGB;
    const std::string videoId = videoNumber + (videoRaw ? "db" : "dc");
    const std::string audioId = audioNumber + "wb";
    const size_t frames = video ? video->frames.size() : 0;
    const size_t audioChunks = audio ? audio->chunks.size() : 0;
    const size_t steps = std::max(frames, audioChunks);
    // A split applies to OpenDML only and is capped at the step count. With 10 steps and a split
    // of 4, the parts cover steps 0 to 3 and 4 to 9; a split of 10 or more leaves a single part.
    const size_t split = openDml && spec.openDmlSplit > 0 ? std::min(spec.openDmlSplit, steps) : steps;
    const size_t parts = split < steps ? 2 : 1;

    Bytes b;
    const size_t riff = b.Begin("RIFF", "AVI ");
    const size_t hdrl = b.Begin("LIST", "hdrl");
    {
        const size_t at = b.Begin("avih");
        b.U32(spec.microSecPerFrame);
        b.U32(0);
        b.U32(0);
        b.U32(spec.index == AviIndex::None ? 0 : 0x10); // has an index
        b.U32(uint32_t(frames));
        b.U32(0);
        b.U32(uint32_t((video ? 1 : 0) + (audio ? 1 : 0)));
        b.U32(0);
        b.U32(video ? uint32_t(video->width) : 0);
        b.U32(video ? uint32_t(std::abs(video->height)) : 0);
        for (int i = 0; i < 4; ++i) {
            b.U32(0);
        }
        b.End(at);
    }
    size_t videoSuper = 0;
    size_t audioSuper = 0;
    if (video) {
        const size_t strl = b.Begin("LIST", "strl");
        StreamHeader(b, "vids", video->compression, 0, video->scale, video->rate, uint32_t(frames), 0,
                     int16_t(video->width), int16_t(std::abs(video->height)));
        const size_t strf = b.Begin("strf");
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = video->width;
        // The sign is kept here because it tells the row order; the main and stream headers take
        // the absolute height.
        h.biHeight = video->height;
        h.biPlanes = 1;
        h.biBitCount = video->bitCount;
        h.biCompression = video->compression;
        h.biClrUsed = uint32_t(video->colours.size());
        b.Raw(&h, sizeof(h));
        b.Raw(video->colours.data(), video->colours.size() * sizeof(RGBQUAD));
        b.Raw(video->extra.data(), video->extra.size());
        b.End(strf);
        if (openDml) {
            videoSuper = ReserveSuperIndex(b, videoId.c_str(), parts);
        }
        b.End(strl);
    }
    if (audio) {
        const size_t strl = b.Begin("LIST", "strl");
        uint64_t bytes = 0;
        for (const auto& chunk : audio->chunks) {
            bytes += chunk.size();
        }
        uint32_t length = audio->length;
        if (length == 0) {
            // With a sample size of 2, 44100 bytes of sound give a length of 22050. A sample size
            // of 0 makes each chunk count as one sample.
            length = audio->sampleSize ? uint32_t(bytes / audio->sampleSize) : uint32_t(audioChunks);
        }
        StreamHeader(b, "auds", 0, audio->initialFrames, audio->scale, audio->rate, length, audio->sampleSize,
                     0, 0);
        b.Chunk("strf", audio->format);
        if (openDml) {
            audioSuper = ReserveSuperIndex(b, audioId.c_str(), parts);
        }
        b.End(strl);
    }
    b.End(hdrl);

    std::vector<IndexEntry> idx1;
    size_t moviTypeField = 0;
    for (size_t part = 0; part < parts; ++part) {
        const size_t begin = part == 0 ? 0 : split;
        const size_t end = part == 0 ? split : steps;
        size_t partRiff = 0;
        if (part > 0) {
            partRiff = b.Begin("RIFF", "AVIX");
        }
        const size_t movi = b.Begin("LIST", "movi");
        // `movi` is the place of the list's size, so this is the place of its 'movi' type, the
        // base from which relative index offsets count.
        const size_t moviData = movi + 4;
        if (part == 0) {
            moviTypeField = moviData;
        }
        std::vector<IndexEntry> videoEntries;
        std::vector<IndexEntry> audioEntries;
        // The longer track sets the number of steps, so the tests on i below let the shorter one
        // run out early.
        for (size_t i = begin; i < end; ++i) {
            size_t rec = 0;
            if (spec.recLists) {
                rec = b.Begin("LIST", "rec ");
            }
            if (video && i < frames) {
                const AviVideoFrame& frame = video->frames[i];
                if (frame.paletteBefore) {
                    const std::string id = videoNumber + "pc";
                    const std::vector<uint8_t> data = PaletteChangeBytes(*frame.paletteBefore);
                    // Palette changes enter idx1 but not videoEntries, so the OpenDML index lists
                    // frames alone and its entry count equals the part's frame count.
                    idx1.push_back({id, 0, b.Chunk(id.c_str(), data), uint32_t(data.size())});
                }
                // Building the entry also writes the chunk: Chunk appends the data and returns the
                // header's offset.
                const IndexEntry entry{videoId, frame.key ? kKeyFrame : 0, b.Chunk(videoId.c_str(), frame.data),
                                       uint32_t(frame.data.size())};
                idx1.push_back(entry);
                videoEntries.push_back(entry);
            }
            if (audio && i < audioChunks) {
                const IndexEntry entry{audioId, kKeyFrame, b.Chunk(audioId.c_str(), audio->chunks[i]),
                                       uint32_t(audio->chunks[i].size())};
                idx1.push_back(entry);
                audioEntries.push_back(entry);
            }
            if (spec.recLists) {
                b.End(rec);
            }
        }
        if (openDml) {
            // One standard index per stream and part; its entries count from the movi list's data.
            auto writeIndex = [&](const std::string& number, const std::string& id,
                                  const std::vector<IndexEntry>& entries, size_t superEntries) {
                const size_t header = b.Size();
                const size_t at = b.Begin(("ix" + number).c_str());
                b.U16(2);
                b.U8(0);
                b.U8(1);
                b.U32(uint32_t(entries.size()));
                b.Tag(id.c_str());
                b.U64(moviData);
                b.U32(0);
                for (const IndexEntry& e : entries) {
                    // These offsets point at the data, past the 8-byte header. A first chunk
                    // directly after the list type has its header 4 bytes from the base, which
                    // gives 12.
                    b.U32(uint32_t(e.header + 8 - moviData));
                    // Bit 31 set marks a frame that is not a key frame, the reverse sense of the
                    // idx1 flag.
                    b.U32(e.size | ((e.flags & kKeyFrame) ? 0 : 0x80000000u));
                }
                b.End(at);
                // Part 0 fills the stream's first reserved entry and part 1 the one 16 bytes
                // further on. The offset stored there is absolute, and the size includes the index
                // chunk's own header.
                const size_t slot = superEntries + part * 16;
                b.Patch64(slot, header);
                b.Patch32(slot + 8, uint32_t(b.Size() - header));
                b.Patch32(slot + 12, uint32_t(entries.size()));
            };
            if (video) {
                writeIndex(videoNumber, videoId, videoEntries, videoSuper);
            }
            if (audio) {
                writeIndex(audioNumber, audioId, audioEntries, audioSuper);
            }
        }
        b.End(movi);
        // Only OpenDML files have a second part, so by now idx1 holds every chunk. The table goes
        // after the movi list but inside the RIFF, which is closed next.
        if (part == 0 && (spec.index == AviIndex::Idx1 || spec.index == AviIndex::Idx1Absolute)) {
            const size_t at = b.Begin("idx1");
            for (const IndexEntry& e : idx1) {
                b.Tag(e.id.c_str());
                b.U32(e.flags);
                // Relative offsets count from the list type to the chunk's header, so a first
                // chunk without a 'rec ' list gets 4, and 16 within one.
                b.U32(uint32_t(spec.index == AviIndex::Idx1Absolute ? e.header : e.header - moviTypeField));
                b.U32(e.size);
            }
            b.End(at);
        }
        if (part == 0) {
            b.End(riff);
        } else {
            b.End(partRiff);
        }
    }
    // The cut comes after all patching, so the headers still state the full sizes, as in a file
    // whose end was lost. A cut at or beyond the end changes nothing.
    if (spec.cutAt > 0 && spec.cutAt < b.out.size()) {
        b.out.resize(spec.cutAt);
    }
    return b.out;
}

// When the file cannot be opened the write does nothing and the stream's failed state gives false.
bool WriteAviFile(const std::string& path, const AviFileSpec& spec) {
    const std::vector<uint8_t> bytes = WriteAvi(spec);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace qrvtest
