// Plays arbitrary bytes as a Windows and as an enhanced metafile into a small memory DC, directly, through
// the record hook, through the keyed record filters and placed onto a rectangle, and asks for the
// placeable and enhanced headers.
#include "platform/WinGdi.h"
#include "render/QRVMetaFileFilter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Each input is tried as a placeable, a plain and an enhanced metafile, and every form that yields
// a handle is played into one 32 by 24 bitmap. The enumeration callbacks replay records one at a
// time, either untouched or through a filter. The filtering callbacks receive this struct through
// their data argument, so its state and scratch buffer persist from record to record and from the
// Windows run into the enhanced one.
struct FilterPass {
    QRVMetaFilterState state;
    std::vector<uint8_t> scratch;
};

// The play result is returned as the enumeration result, so a record that yields zero ends the
// walk.
int PlayEach(HDC hdc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
    return PlayMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
}

int PlayEachFiltered(HDC hdc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
    auto* pass = reinterpret_cast<FilterPass*>(data);
    return PlayMetaFileRecord(hdc, table, FilterMetaRecord(record, pass->state, pass->scratch),
                              static_cast<UINT>(objects));
}

int PlayEachEnhanced(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM) {
    return PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
}

int PlayEachEnhancedFiltered(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects,
                             LPARAM data) {
    auto* pass = reinterpret_cast<FilterPass*>(data);
    return PlayEnhMetaFileRecord(hdc, table, FilterEnhMetaRecord(record, pass->state, pass->scratch),
                                 static_cast<UINT>(objects));
}

// The key colour and the pass come from the first bytes, so both filters meet every record kind.
FilterPass PassFor(const uint8_t* data, size_t size) {
    FilterPass pass;
    // Bytes 3, 16, 32, 48 set both flags and give the key RGB(16, 32, 48); the key needs four
    // bytes, otherwise it stays 0.
    pass.state.keySet = size > 0 && (data[0] & 1);
    pass.state.maskPass = size > 0 && (data[0] & 2);
    pass.state.key = size > 3 ? RGB(data[1], data[2], data[3]) : 0;
    return pass;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000)
        return 0;
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP bitmap = CreateBitmap(32, 24, 1, 24, nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const UINT n = static_cast<UINT>(size);
    FilterPass pass = PassFor(data, size);
    RECT placed{};
    // The strict comparison leaves at least one byte after the header and keeps the unsigned
    // subtraction below from wrapping.
    if (GetPlaceableMetaFileBounds(data, n, &placed) && n > PLACEABLE_METAFILE_HEADER_SIZE) {
        if (HMETAFILE mf = SetMetaFileBitsEx(n - PLACEABLE_METAFILE_HEADER_SIZE,
                                             data + PLACEABLE_METAFILE_HEADER_SIZE)) {
            PlayMetaFile(dc, mf);
            DeleteMetaFile(mf);
        }
    }
    // The same bytes again from offset 0, with no header skipped.
    if (HMETAFILE mf = SetMetaFileBitsEx(n, data)) {
        PlayMetaFile(dc, mf);
        EnumMetaFile(dc, mf, PlayEach, 0);
        EnumMetaFile(dc, mf, PlayEachFiltered, reinterpret_cast<LPARAM>(&pass));
        DeleteMetaFile(mf);
    }
    if (HENHMETAFILE emf = SetEnhMetaFileBits(n, data)) {
        ENHMETAHEADER header;
        // A zero size with a null buffer only asks how large the header is.
        GetEnhMetaFileHeader(emf, 0, nullptr);
        GetEnhMetaFileHeader(emf, sizeof header, &header);
        const RECT rect{2, 3, 30, 20};
        PlayEnhMetaFile(dc, emf, nullptr);
        PlayEnhMetaFile(dc, emf, &rect);
        EnumEnhMetaFile(dc, emf, PlayEachEnhanced, nullptr, &rect);
        EnumEnhMetaFile(dc, emf, PlayEachEnhancedFiltered, &pass, &rect);
        DeleteEnhMetaFile(emf);
    }
    // The earlier bitmap goes back first, because a bitmap must not be deleted while it is
    // selected into a DC.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
