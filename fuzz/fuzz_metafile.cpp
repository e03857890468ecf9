// Plays arbitrary bytes as a Windows and as an enhanced metafile into a small memory DC, directly, through
// the record hook and placed onto a rectangle.
#include "platform/WinGdi.h"

#include <cstddef>
#include <cstdint>

namespace {

int PlayEach(HDC hdc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
    return PlayMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
}

int PlayEachEnhanced(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM) {
    return PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000)
        return 0;
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP bitmap = CreateBitmap(32, 24, 1, 24, nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const UINT n = static_cast<UINT>(size);
    if (HMETAFILE mf = SetMetaFileBitsEx(n, data)) {
        PlayMetaFile(dc, mf);
        EnumMetaFile(dc, mf, PlayEach, 0);
        DeleteMetaFile(mf);
    }
    if (HENHMETAFILE emf = SetEnhMetaFileBits(n, data)) {
        const RECT rect{2, 3, 30, 20};
        PlayEnhMetaFile(dc, emf, nullptr);
        PlayEnhMetaFile(dc, emf, &rect);
        EnumEnhMetaFile(dc, emf, PlayEachEnhanced, nullptr, &rect);
        DeleteEnhMetaFile(emf);
    }
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
