// The RIFF walk of an AVI file. Every size and offset read from the file is checked against the chunk that
// holds it and against the file's size before it is used.
#include "platform/avi/AviContainer.h"

#include "platform/WinAVIFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Character codes are packed with the first character in the lowest byte, the same order in which
// Dword assembles file bytes, so an id read from the file compares directly: "RIFF" is 0x46464952
// both ways.
constexpr DWORD kRiff = mmioFOURCC('R', 'I', 'F', 'F');
constexpr DWORD kList = mmioFOURCC('L', 'I', 'S', 'T');
constexpr DWORD kAvi = mmioFOURCC('A', 'V', 'I', ' ');
constexpr DWORD kAvix = mmioFOURCC('A', 'V', 'I', 'X');
constexpr DWORD kHdrl = mmioFOURCC('h', 'd', 'r', 'l');
constexpr DWORD kStrl = mmioFOURCC('s', 't', 'r', 'l');
constexpr DWORD kMovi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr DWORD kRec = mmioFOURCC('r', 'e', 'c', ' ');
constexpr DWORD kAvih = mmioFOURCC('a', 'v', 'i', 'h');
constexpr DWORD kStrh = mmioFOURCC('s', 't', 'r', 'h');
constexpr DWORD kStrf = mmioFOURCC('s', 't', 'r', 'f');
constexpr DWORD kStrn = mmioFOURCC('s', 't', 'r', 'n');
constexpr DWORD kIndx = mmioFOURCC('i', 'n', 'd', 'x');
constexpr DWORD kIdx1 = mmioFOURCC('i', 'd', 'x', '1');

// Both flags are tested in the second dword of an idx1 entry; an entry with the list flag
// describes a list rather than stream data and is skipped.
constexpr DWORD kIndexKeyFrame = 0x10;
constexpr DWORD kIndexList = 0x01;
// These values are compared with byte 3 of an index chunk: one kind points to further index
// chunks, the other lists data chunks directly.
constexpr uint8_t kIndexOfIndexes = 0x00;
constexpr uint8_t kIndexOfChunks = 0x01;
// A standard index entry's size has this bit set for a frame that is not a key frame.
constexpr DWORD kDeltaFrameBit = 0x80000000u;

// Formats and names are small; anything larger is not a header.
constexpr uint32_t kMaxHeaderChunk = 1u << 20;
// One chunk list may not promise more entries than this (16 bytes each in idx1).
constexpr uint64_t kMaxIndexBytes = uint64_t(256) << 20;

// The values are put together byte by byte, so the pointer needs no alignment and the result is
// little-endian as in the file. The caller must make sure that 2, 4 or 8 bytes are there.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t Qword(const uint8_t* p) { return uint64_t(Dword(p)) | (uint64_t(Dword(p + 4)) << 32); }

// Borrows the block without copying or freeing it, so the memory must outlive this source and the
// container that comes to own it.
class MemorySource : public KAviByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint64_t Size() const override { return m_Size; }
    bool Read(uint64_t offset, void* buffer, size_t size) override {
        // The offset is tested first so that the subtraction cannot wrap. With 100 bytes held, a
        // read of 20 at offset 90 fails because 20 is more than the 10 left.
        if (offset > m_Size || size > m_Size - offset) {
            return false;
        }
        // An empty vector may hand in a null pointer, which memcpy must not get even for zero
        // bytes.
        if (size != 0) {
            std::memcpy(buffer, m_Data + offset, size);
        }
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

class FileSource : public KAviByteSource {
public:
    explicit FileSource(int descriptor) : m_Fd(descriptor) {
        // The size is taken once, here. If seeking fails, as on a pipe, it stays 0 and a read of
        // one byte or more is refused.
        const off_t end = ::lseek(m_Fd, 0, SEEK_END);
        m_Size = end > 0 ? uint64_t(end) : 0;
    }
    ~FileSource() override { ::close(m_Fd); }
    uint64_t Size() const override { return m_Size; }
    bool Read(uint64_t offset, void* buffer, size_t size) override {
        if (offset > m_Size || size > m_Size - offset) {
            return false;
        }
        auto* out = static_cast<uint8_t*>(buffer);
        while (size > 0) {
            // pread takes its own offset, so the descriptor's file position, left at the end by
            // the constructor, does not matter. It may deliver fewer bytes than asked, hence the
            // loop.
            const ssize_t got = ::pread(m_Fd, out, size, off_t(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero bytes means that the file ended before the size measured at construction, for
            // instance because it was shortened since; without this exit the loop would not end.
            if (got <= 0) {
                return false;
            }
            out += got;
            offset += uint64_t(got);
            size -= size_t(got);
        }
        return true;
    }

private:
    int m_Fd;
    uint64_t m_Size = 0;
};

// A chunk as ChunkAt returns it: the size may be smaller than the one stored in the file, since it
// is cut to fit the parent.
struct ChunkHeader {
    DWORD id = 0;
    uint32_t size = 0;
    uint64_t data = 0; // offset of the data
    DWORD listType = 0; // for RIFF and LIST chunks
};

// Works in two stages. Read first walks the RIFF parts, collecting streams, movi lists and the
// idx1 position, and then fills the chunk lists from the best index it can use. The order matters
// because index entries refer to streams by number, and idx1 offsets need the movi base.
class Reader {
public:
    // Binds references to the container and its source, so the source must already be in place and
    // both must outlive the reader.
    explicit Reader(KAviContainer& container) : m_C(container), m_Source(*container.source) {}

    bool Read();

private:
    // The chunk at `offset` inside a parent that ends at `end`; false when its header does not fit. The
    // chunk's size is cut to what the parent holds (a file cut short keeps its first chunks).
    bool ChunkAt(uint64_t offset, uint64_t end, ChunkHeader& chunk) {
        uint8_t bytes[12];
        // Super index offsets come straight from the file, and one near 2^64 would wrap this sum
        // to a small number; the source's Read then still refuses it as lying past the end.
        if (offset + 8 > end || !m_Source.Read(offset, bytes, 8)) {
            return false;
        }
        chunk.id = Dword(bytes);
        chunk.size = Dword(bytes + 4);
        chunk.data = offset + 8;
        chunk.listType = 0;
        // A chunk that claims 1000 bytes where the parent has 300 left becomes 300 long. The cast
        // loses nothing, as the remainder is below a 32-bit size here.
        if (uint64_t(chunk.size) > end - chunk.data) {
            chunk.size = uint32_t(end - chunk.data);
        }
        // The list type is the first four bytes of the data and is counted in the size, so walks
        // over a list's children start at data + 4. A list too short for it keeps type 0 and
        // matches none of the known lists.
        if ((chunk.id == kRiff || chunk.id == kList) && chunk.size >= 4 && m_Source.Read(chunk.data, bytes + 8, 4)) {
            chunk.listType = Dword(bytes + 8);
        }
        return true;
    }
    // Chunks start at even distances: 5 bytes of data at offset 100 put the next header at 106,
    // not 105. The result lies at least 8 bytes past the current header, so the walks move forward
    // and end.
    static uint64_t NextAfter(const ChunkHeader& chunk) { return chunk.data + chunk.size + (chunk.size & 1u); }

    // Returns at most limit bytes, and an empty vector when the read fails, so callers see a
    // failed read just like an empty chunk.
    std::vector<uint8_t> DataOf(const ChunkHeader& chunk, uint32_t limit) {
        std::vector<uint8_t> data(std::min(chunk.size, limit));
        if (!m_Source.Read(chunk.data, data.data(), data.size())) {
            data.clear();
        }
        return data;
    }

    void ReadHeaderList(const ChunkHeader& hdrl);
    void ReadStreamList(const ChunkHeader& strl);
    void ReadMainHeader(const ChunkHeader& avih);
    void ReadStreamHeader(const ChunkHeader& strh, KAviStreamHeader& header);
    void ScanMovi(uint64_t begin, uint64_t end, int depth);
    void AddChunk(const ChunkHeader& chunk);
    bool ReadIdx1(const ChunkHeader& idx1);
    bool ReadOpenDmlIndexes();
    bool ReadSuperIndex(size_t stream, const std::vector<uint8_t>& indx);
    bool ReadChunkIndex(size_t stream, const uint8_t* data, size_t size);

    KAviContainer& m_C;
    KAviByteSource& m_Source;
    // Runs parallel to the container's streams: entry i is stream i's indx data, empty where the
    // stream has none.
    std::vector<std::vector<uint8_t>> m_SuperIndexes;
    // The first movi list's type field (idx1 offsets count from it) and every movi list found.
    uint64_t m_MoviBase = 0;
    // Begin and end offsets of the contents, with the begin already past the list's type field.
    std::vector<std::pair<uint64_t, uint64_t>> m_MoviLists;
    bool m_HaveIdx1 = false;
    ChunkHeader m_Idx1;
    // A scan for palette changes only (the OpenDML indexes do not list them): data chunks seen per stream.
    bool m_PalettesOnly = false;
    // Stands in for the length of the chunk list during a palette scan, because that list is then
    // already complete and no longer tells how far the scan has come.
    std::vector<uint32_t> m_Seen;
};

void Reader::ReadMainHeader(const ChunkHeader& avih) {
    std::vector<uint8_t> d = DataOf(avih, 56);
    // A header shorter than 56 bytes is filled up with zeros, so the fixed offsets below stay
    // inside the vector and absent fields read as 0.
    d.resize(56, 0);
    KAviMainHeader& m = m_C.main;
    m.microSecPerFrame = Dword(&d[0]);
    m.maxBytesPerSec = Dword(&d[4]);
    m.paddingGranularity = Dword(&d[8]);
    m.flags = Dword(&d[12]);
    m.totalFrames = Dword(&d[16]);
    m.initialFrames = Dword(&d[20]);
    m.streams = Dword(&d[24]);
    m.suggestedBufferSize = Dword(&d[28]);
    m.width = Dword(&d[32]);
    m.height = Dword(&d[36]);
}

void Reader::ReadStreamHeader(const ChunkHeader& strh, KAviStreamHeader& h) {
    std::vector<uint8_t> d = DataOf(strh, 56);
    // Same padding as for the main header: the last field read ends at byte 56.
    d.resize(56, 0);
    h.type = Dword(&d[0]);
    h.handler = Dword(&d[4]);
    h.flags = Dword(&d[8]);
    h.priority = Word(&d[12]);
    h.language = Word(&d[14]);
    h.initialFrames = Dword(&d[16]);
    h.scale = Dword(&d[20]);
    h.rate = Dword(&d[24]);
    h.start = Dword(&d[28]);
    h.length = Dword(&d[32]);
    h.suggestedBufferSize = Dword(&d[36]);
    h.quality = Dword(&d[40]);
    h.sampleSize = Dword(&d[44]);
    for (int i = 0; i < 4; ++i) {
        h.frame[i] = int16_t(Word(&d[48 + 2 * i]));
    }
}

// Gathers one stream from its list, whose children may come in any order. A stream's number is its
// position among the lists accepted here, and chunk ids are matched against that number later.
void Reader::ReadStreamList(const ChunkHeader& strl) {
    KAviStreamData stream;
    std::vector<uint8_t> indx;
    bool haveHeader = false;
    const uint64_t end = strl.data + strl.size;
    ChunkHeader chunk;
    for (uint64_t at = strl.data + 4; ChunkAt(at, end, chunk); at = NextAfter(chunk)) {
        if (chunk.id == kStrh) {
            ReadStreamHeader(chunk, stream.header);
            haveHeader = true;
        } else if (chunk.id == kStrf) {
            stream.format = DataOf(chunk, kMaxHeaderChunk);
        } else if (chunk.id == kStrn) {
            std::vector<uint8_t> name = DataOf(chunk, 63);
            // The name ends at its first zero byte, or after 63 bytes when there is none.
            stream.name.assign(name.begin(), std::find(name.begin(), name.end(), uint8_t(0)));
        } else if (chunk.id == kIndx) {
            indx = DataOf(chunk, kMaxHeaderChunk);
        }
    }
    // A list without a stream header adds nothing. Both vectors grow together, which keeps their
    // positions matched.
    if (haveHeader) {
        m_C.streams.push_back(std::move(stream));
        m_SuperIndexes.push_back(std::move(indx));
    }
}

void Reader::ReadHeaderList(const ChunkHeader& hdrl) {
    const uint64_t end = hdrl.data + hdrl.size;
    ChunkHeader chunk;
    for (uint64_t at = hdrl.data + 4; ChunkAt(at, end, chunk); at = NextAfter(chunk)) {
        if (chunk.id == kAvih) {
            ReadMainHeader(chunk);
        } else if (chunk.id == kList && chunk.listType == kStrl) {
            ReadStreamList(chunk);
        }
    }
}

// Files one chunk found in a movi list under its stream. Ids that do not begin with two
// hexadecimal digits, such as "JUNK", and numbers beyond the known streams are dropped.
void Reader::AddChunk(const ChunkHeader& chunk) {
    const int number = AviStreamNumberOfChunkId(chunk.id);
    if (number < 0 || size_t(number) >= m_C.streams.size()) {
        return;
    }
    KAviStreamData& stream = m_C.streams[size_t(number)];
    const char* id = reinterpret_cast<const char*>(&chunk.id);
    // A palette change gets the count of data chunks before it as its frame: after three data
    // chunks of the stream it is stored with frame 3, the index of the next one.
    const uint32_t frame = m_PalettesOnly ? m_Seen[size_t(number)] : uint32_t(stream.chunks.size());
    if (id[2] == 'p' && id[3] == 'c') {
        std::vector<uint8_t> data = DataOf(chunk, 4 + 256 * 4);
        stream.paletteChanges.push_back({frame, std::move(data)});
        return;
    }
    if (id[0] == 'i' && id[1] == 'x') {
        return; // an OpenDML chunk index, not data
    }
    // The OpenDML indexes have already listed the data chunks, so here they are counted and not
    // added a second time.
    if (m_PalettesOnly) {
        ++m_Seen[size_t(number)];
        return;
    }
    // A chunk header says nothing about key frames, so the flag starts out false; Read sets it
    // afterwards on the first chunk of the stream.
    stream.chunks.push_back({chunk.data, chunk.size, false});
}

// Walks chunks from begin, which must lie past the list's type field. It descends into "rec "
// lists from depth 0 and 1, so a third nested level is skipped and a crafted or damaged file
// cannot drive the recursion deeper.
void Reader::ScanMovi(uint64_t begin, uint64_t end, int depth) {
    ChunkHeader chunk;
    for (uint64_t at = begin; ChunkAt(at, end, chunk); at = NextAfter(chunk)) {
        if (chunk.id == kList) {
            if (chunk.listType == kRec && depth < 2) {
                ScanMovi(chunk.data + 4, chunk.data + chunk.size, depth + 1);
            }
        } else if (chunk.data + chunk.size <= end && chunk.data + chunk.size <= m_Source.Size()) {
            // ChunkAt has already cut the size, so a last chunk that the file holds in part is
            // added with the bytes that remain.
            AddChunk(chunk);
        }
        if (NextAfter(chunk) > end) {
            break;
        }
    }
}

// Fills the chunk lists from the old-style index, 16 bytes an entry: id, flags, offset, size.
// False means it could not be read, and Read then scans the movi lists.
bool Reader::ReadIdx1(const ChunkHeader& idx1) {
    if (idx1.size < 16 || idx1.size > kMaxIndexBytes) {
        return false;
    }
    // Rounds down to whole entries: 40 bytes give 32, that is two entries.
    std::vector<uint8_t> entries(idx1.size / 16 * 16);
    if (!m_Source.Read(idx1.data, entries.data(), entries.size())) {
        return false;
    }
    // Offsets count from the movi list's type field in most files and from the file's start in some: the
    // first data entry tells which by naming the chunk found there.
    uint64_t base = m_MoviBase;
    // With the type field at 2000, the first chunk's header lies at 2004. An entry offset of 4
    // finds its id at 2000 + 4; an offset of 2004 finds it at 2004 from the file's start, which
    // makes the base 0. If neither place matches, the movi base stays.
    for (size_t i = 0; i < entries.size(); i += 16) {
        const DWORD id = Dword(&entries[i]);
        if (Dword(&entries[i + 4]) & kIndexList) {
            continue;
        }
        const uint64_t offset = Dword(&entries[i + 8]);
        uint8_t found[4];
        if (m_Source.Read(m_MoviBase + offset, found, 4) && Dword(found) == id) {
            base = m_MoviBase;
        } else if (m_Source.Read(offset, found, 4) && Dword(found) == id) {
            base = 0;
        }
        break;
    }
    const uint64_t fileSize = m_Source.Size();
    std::vector<bool> cut(m_C.streams.size(), false);
    for (size_t i = 0; i < entries.size(); i += 16) {
        const DWORD id = Dword(&entries[i]);
        const DWORD flags = Dword(&entries[i + 4]);
        // The entry points to the chunk's header, and the 8 added bytes step over it: base 2000
        // and offset 4 give data at 2012.
        const uint64_t data = base + Dword(&entries[i + 8]) + 8;
        const uint32_t size = Dword(&entries[i + 12]);
        const int number = AviStreamNumberOfChunkId(id);
        if ((flags & kIndexList) || number < 0 || size_t(number) >= m_C.streams.size()) {
            continue;
        }
        // A stream's entries stop at the first one whose data the file does not hold (a file cut short).
        if (cut[size_t(number)] || data > fileSize || size > fileSize - data) {
            cut[size_t(number)] = true;
            continue;
        }
        KAviStreamData& stream = m_C.streams[size_t(number)];
        const char* name = reinterpret_cast<const char*>(&id);
        if (name[2] == 'p' && name[3] == 'c') {
            std::vector<uint8_t> change(std::min<uint32_t>(size, 4 + 256 * 4));
            if (m_Source.Read(data, change.data(), change.size())) {
                stream.paletteChanges.push_back({uint32_t(stream.chunks.size()), std::move(change)});
            }
            continue;
        }
        stream.chunks.push_back({data, size, (flags & kIndexKeyFrame) != 0});
    }
    return true;
}

// Reads one OpenDML chunk index: a 24-byte header with a 64-bit base at byte 12, then 8-byte
// entries of offset and size. It returns false before adding a chunk, so a refused index leaves
// the stream's list as it was.
bool Reader::ReadChunkIndex(size_t stream, const uint8_t* d, size_t size) {
    if (size < 24 || d[3] != kIndexOfChunks || Word(d) != 2) {
        return false;
    }
    const uint64_t entries = Dword(d + 4);
    const uint64_t base = Qword(d + 12);
    // Dividing the space instead of multiplying the count avoids overflow: 64 bytes leave room for
    // (64 - 24) / 8 = 5 entries.
    if (entries > (size - 24) / 8) {
        return false;
    }
    const uint64_t fileSize = m_Source.Size();
    KAviStreamData& s = m_C.streams[stream];
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* e = d + 24 + i * 8;
        // Unlike in idx1, the offset leads to the data itself, so no 8 bytes are added for a
        // header.
        const uint64_t data = base + Dword(e);
        const uint32_t raw = Dword(e + 4);
        // The top bit is a flag and not part of the length: 0x80000200 means 512 bytes that are
        // not a key frame.
        const uint32_t length = raw & ~kDeltaFrameBit;
        if (data < base || data > fileSize || length > fileSize - data) {
            break; // the file was cut short here
        }
        s.chunks.push_back({data, length, (raw & kDeltaFrameBit) == 0});
    }
    return true;
}

// Accepts either form of a stream's indx chunk: a chunk index stored there directly, or a table of
// 16-byte entries that lead to index chunks elsewhere in the file. Those are read in table order,
// which gives the order of the stream's chunks.
bool Reader::ReadSuperIndex(size_t stream, const std::vector<uint8_t>& indx) {
    if (indx.size() < 24) {
        return false;
    }
    if (indx[3] == kIndexOfChunks) {
        return ReadChunkIndex(stream, indx.data(), indx.size());
    }
    if (indx[3] != kIndexOfIndexes || Word(&indx[0]) != 4) {
        return false;
    }
    const uint64_t entries = Dword(&indx[4]);
    if (entries > (indx.size() - 24) / 16) {
        return false;
    }
    uint64_t total = 0;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* e = &indx[24 + i * 16];
        const uint64_t offset = Qword(e);
        ChunkHeader ix;
        // The index chunk may lie anywhere in the file, so the file's size is the limit here. Its
        // length comes from its own header; the size in the table entry is not used.
        if (!ChunkAt(offset, m_Source.Size(), ix) || ix.size < 24) {
            return i > 0; // a file cut short keeps the parts indexed before the cut
        }
        // The sum is checked before the allocation, so a table that names the same large chunk
        // again and again is stopped as well.
        total += ix.size;
        if (total > kMaxIndexBytes) {
            return false;
        }
        std::vector<uint8_t> data(ix.size);
        if (!m_Source.Read(ix.data, data.data(), data.size()) || !ReadChunkIndex(stream, data.data(), data.size())) {
            return i > 0;
        }
    }
    return entries > 0;
}

bool Reader::ReadOpenDmlIndexes() {
    bool any = false;
    for (size_t i = 0; i < m_C.streams.size(); ++i) {
        if (!m_SuperIndexes[i].empty()) {
            any = true;
        }
    }
    if (!any) {
        return false;
    }
    for (size_t i = 0; i < m_C.streams.size(); ++i) {
        if (!m_SuperIndexes[i].empty() && !ReadSuperIndex(i, m_SuperIndexes[i])) {
            m_C.streams[i].chunks.clear();
            return false;
        }
    }
    return true;
}

bool Reader::Read() {
    const uint64_t fileSize = m_Source.Size();
    ChunkHeader riff;
    // The file must open with a RIFF chunk of type "AVI "; the loop below then starts again at 0
    // and also takes the "AVIX" parts that follow, ending at the first chunk that is neither.
    if (!ChunkAt(0, fileSize, riff) || riff.id != kRiff || riff.listType != kAvi) {
        return false;
    }
    for (uint64_t at = 0; ChunkAt(at, fileSize, riff); at = NextAfter(riff)) {
        if (riff.id != kRiff || (riff.listType != kAvi && riff.listType != kAvix)) {
            break;
        }
        const uint64_t end = riff.data + riff.size;
        ChunkHeader chunk;
        for (uint64_t inner = riff.data + 4; ChunkAt(inner, end, chunk); inner = NextAfter(chunk)) {
            // Stream headers are taken from "AVI " parts alone, so a header list in an "AVIX" part
            // adds no streams.
            if (chunk.id == kList && chunk.listType == kHdrl && riff.listType == kAvi) {
                ReadHeaderList(chunk);
            } else if (chunk.id == kList && chunk.listType == kMovi) {
                if (m_MoviLists.empty()) {
                    m_MoviBase = chunk.data;
                }
                m_MoviLists.emplace_back(chunk.data + 4, chunk.data + chunk.size);
            } else if (chunk.id == kIdx1 && !m_HaveIdx1) {
                // The position of the first idx1 is just noted, since whether it is needed depends
                // on the OpenDML indexes, which are tried after the walk.
                m_HaveIdx1 = true;
                m_Idx1 = chunk;
            }
        }
    }
    if (m_C.streams.empty()) {
        return false;
    }
    // The OpenDML indexes cover every RIFF part; idx1 only the first; without either the movi lists are
    // scanned, and only the first chunk of a compressed stream counts as a key frame.
    if (ReadOpenDmlIndexes()) {
        m_C.hasIndex = true;
        // Bytes 14 and 15 of a video format hold the bits per pixel. At 8 or fewer the pixels may
        // be palette indexes, so the movi lists are worth a walk for palette changes.
        const bool paletted = std::any_of(m_C.streams.begin(), m_C.streams.end(), [](const KAviStreamData& s) {
            return s.header.type == mmioFOURCC('v', 'i', 'd', 's') && s.format.size() >= 16 && Word(&s.format[14]) <= 8;
        });
        if (paletted) {
            m_PalettesOnly = true;
            // The counters must have one slot per stream before the scan, as AddChunk indexes them
            // by stream number.
            m_Seen.assign(m_C.streams.size(), 0);
            for (const auto& [begin, end] : m_MoviLists) {
                ScanMovi(begin, end, 0);
            }
        }
    } else if (m_HaveIdx1 && ReadIdx1(m_Idx1)) {
        m_C.hasIndex = true;
    } else {
        for (KAviStreamData& stream : m_C.streams) {
            // An index attempt that failed partway may have left entries behind, and the scan
            // appends, so chunks would be listed twice without this.
            stream.chunks.clear();
            stream.paletteChanges.clear();
        }
        for (const auto& [begin, end] : m_MoviLists) {
            ScanMovi(begin, end, 0);
        }
        for (KAviStreamData& stream : m_C.streams) {
            if (!stream.chunks.empty()) {
                stream.chunks.front().key = true;
            }
        }
    }
    // Runs last, when the chunk lists are final. Sizes 100, 50 and 25 give starts 0, 100 and 150
    // and a total of 175.
    for (KAviStreamData& stream : m_C.streams) {
        stream.chunkStarts.reserve(stream.chunks.size());
        uint64_t total = 0;
        for (const KAviChunk& chunk : stream.chunks) {
            stream.chunkStarts.push_back(total);
            total += chunk.size;
        }
        stream.totalBytes = total;
    }
    return true;
}

} // namespace

std::unique_ptr<KAviByteSource> MakeMemoryByteSource(const uint8_t* data, size_t size) {
    return std::make_unique<MemorySource>(data, size);
}

std::unique_ptr<KAviByteSource> MakeFileByteSource(int descriptor) {
    return std::make_unique<FileSource>(descriptor);
}

// The first character is the lowest byte of the id and the high digit of the number: "01wb" gives
// 1 and "1Awb" gives 26. Results run from 0 to 255, or -1.
int AviStreamNumberOfChunkId(uint32_t chunkId) {
    auto digit = [](uint32_t c) -> int {
        if (c >= '0' && c <= '9') {
            return int(c - '0');
        }
        if (c >= 'a' && c <= 'f') {
            return int(c - 'a' + 10);
        }
        if (c >= 'A' && c <= 'F') {
            return int(c - 'A' + 10);
        }
        return -1;
    };
    const int high = digit(chunkId & 0xFF);
    const int low = digit((chunkId >> 8) & 0xFF);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Takes ownership of the source whatever the outcome: on success it lives in the container, on
// failure it is destroyed with it, which closes a file source's descriptor.
std::unique_ptr<KAviContainer> ReadAviContainer(std::unique_ptr<KAviByteSource> source) {
    if (!source) {
        return nullptr;
    }
    auto container = std::make_unique<KAviContainer>();
    // The source has to move in before the reader is built, because the reader's constructor
    // dereferences it.
    container->source = std::move(source);
    Reader reader(*container);
    if (!reader.Read()) {
        return nullptr;
    }
    return container;
}
