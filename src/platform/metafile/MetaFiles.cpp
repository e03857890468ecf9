/*
 * Keeps the bytes of Windows and enhanced metafiles in two tables and gives out numeric handles
 * for them. The public calls that take raw bits check the header first, so code reading a stored
 * header later can count on its leading fields being there. Lookups return a shared reference to
 * constant bytes, and deleting a handle drops the table's own reference, so a play that has
 * fetched the bytes keeps them until it ends.
 */
#include "platform/metafile/MetaBytes.h"
#include "platform/metafile/MetaStore.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

struct KMetaStore {
    // Identifiers only grow, so a stale handle never names a later metafile.
    uint32_t nextId = 1;
    // Both tables take their keys from the one counter, so an id issued for one kind does not turn
    // up in the other table.
    std::unordered_map<uint32_t, KMetaBytes> windows;
    std::unordered_map<uint32_t, KMetaBytes> enhanced;
};

KMetaStore& Store() {
    // Built on first use, so a call made while other files' statics are still being set up finds
    // the tables ready.
    static KMetaStore store;
    return store;
}

// Checks nothing: callers validate the bytes first, because the stored vector is constant from
// here on.
uint32_t Add(std::unordered_map<uint32_t, KMetaBytes>& table, std::vector<uint8_t> bytes) {
    const uint32_t id = Store().nextId++;
    table.emplace(id, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
    return id;
}

KMetaBytes Find(const std::unordered_map<uint32_t, KMetaBytes>& table, uint32_t id) {
    auto it = table.find(id);
    return it == table.end() ? nullptr : it->second;
}

UINT CopyBytes(const KMetaBytes& bytes, UINT size, void* out) {
    // A dead handle gives 0, a null buffer gives the full size, and a short buffer gets a prefix:
    // 40 bytes asked of a 100-byte metafile copy 40 and return 40.
    if (!bytes)
        return 0;
    if (!out)
        return static_cast<UINT>(bytes->size());
    const size_t n = std::min<size_t>(size, bytes->size());
    std::memcpy(out, bytes->data(), n);
    return static_cast<UINT>(n);
}

// The header, the record count and the table size of an enhanced metafile's first record.
bool ValidEnhancedHeader(const uint8_t* data, size_t size) {
    KByteReader r(data, size);
    const uint32_t type = r.U32();
    const uint32_t headerSize = r.U32();
    r.Skip(32);
    // The signature sits at byte 40: two 4-byte fields, then the 32 bytes skipped.
    const uint32_t signature = r.U32();
    return r.Ok() && type == EMR_HEADER && signature == ENHMETA_SIGNATURE && headerSize >= 88 &&
           headerSize % 4 == 0 && headerSize <= size;
}

} // namespace

bool ReadWmfLayout(const std::vector<uint8_t>& bytes, KWmfLayout& layout) {
    KByteReader r(bytes.data(), bytes.size());
    const uint16_t type = r.U16();
    const uint16_t headerWords = r.U16();
    r.U16();
    const uint32_t sizeWords = r.U32();
    const uint16_t objects = r.U16();
    // The reader stays failed after a short read, so this one test covers the five reads above.
    if (!r.Ok() || (type != 1 && type != 2) || headerWords < 9 || size_t(headerWords) * 2 > bytes.size())
        return false;
    layout.headerBytes = size_t(headerWords) * 2;
    // The size field counts WORDs and may overstate the data: 25 in a 60-byte metafile ends the
    // records at byte 50, while 100 is cut to 60.
    layout.end = std::min<size_t>(bytes.size(), size_t(sizeWords) * 2);
    layout.objects = objects;
    return layout.end >= layout.headerBytes;
}

KMetaBytes WindowsMetaFileBytes(HMETAFILE metafile) {
    return Find(Store().windows, metafile.id);
}

KMetaBytes EnhancedMetaFileBytes(HENHMETAFILE metafile) {
    return Find(Store().enhanced, metafile.id);
}

HMETAFILE AddWindowsMetaFile(std::vector<uint8_t> bytes) {
    return HMETAFILE(Add(Store().windows, std::move(bytes)));
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
    if (!data || size < sizeof(METAHEADER))
        return HMETAFILE();
    std::vector<uint8_t> bytes(data, data + size);
    KWmfLayout layout;
    if (!ReadWmfLayout(bytes, layout))
        return HMETAFILE();
    return AddWindowsMetaFile(std::move(bytes));
}

UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data) {
    return CopyBytes(WindowsMetaFileBytes(metafile), size, data);
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
    return Store().windows.erase(metafile.id) ? TRUE : FALSE;
}

BOOL GetPlaceableMetaFileBounds(const void* data, UINT size, RECT* bounds) {
    if (!data)
        return FALSE;
    KByteReader r(static_cast<const uint8_t*>(data), size);
    const uint32_t key = r.U32();
    r.U16(); // the handle, meaningless on disk
    // Declarators are evaluated left to right, so the reads follow file order; as arguments of one
    // call they would have no fixed order.
    const int16_t left = r.S16(), top = r.S16(), right = r.S16(), bottom = r.S16();
    // 14 bytes are consumed so far (4 + 2 + 4 * 2); skipping the rest makes a cut-off header fail.
    r.Skip(PLACEABLE_METAFILE_HEADER_SIZE - 14);
    if (!r.Ok() || key != PLACEABLE_METAFILE_KEY)
        return FALSE;
    if (bounds)
        *bounds = RECT{left, top, right, bottom};
    return TRUE;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
    if (!data || !ValidEnhancedHeader(data, size))
        return HENHMETAFILE();
    return HENHMETAFILE(Add(Store().enhanced, std::vector<uint8_t>(data, data + size)));
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data) {
    return CopyBytes(EnhancedMetaFileBytes(metafile), size, data);
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header) {
    const KMetaBytes bytes = EnhancedMetaFileBytes(metafile);
    if (!bytes)
        return 0;
    uint32_t headerSize;
    // The header size is the second field; SetEnhMetaFileBits accepted at least 88 bytes, so it is
    // there.
    std::memcpy(&headerSize, bytes->data() + 4, 4);
    const UINT available = std::min<UINT>(headerSize, sizeof(ENHMETAHEADER));
    if (!header)
        return available;
    // Fields a short (older) header lacks read as zero.
    ENHMETAHEADER copy;
    std::memcpy(&copy, bytes->data(), available);
    const UINT n = std::min<UINT>(size, sizeof copy);
    std::memcpy(header, &copy, n);
    return n;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    return Store().enhanced.erase(metafile.id) ? TRUE : FALSE;
}
