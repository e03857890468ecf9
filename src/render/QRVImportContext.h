// What every picture importer shares: the status codes, the work record of the context-based importers,
// the packed DIB being built in global memory and a buffered reader of the picture file.
#pragma once

#include "foundation/KXString.h"
#include "platform/WinGdi.h"
#include "platform/WinMemory.h"
#include "qrvfile/QRVFieldReader.h"

#include <cstdint>
#include <memory>

class KXFile;

enum QRVImportStatus : uint16_t {
    kImportOk = 0,
    kImportBadCall = 101,
    kImportNoMemory = 102,
    kImportNoExtension = 103,
    kImportCannotOpen = 201,
    kImportReadError = 202,
    kImportNotBmp = 300,
    kImportBadJpeg = 309,
    kImportBadPcx = 314,
    kImportBadTga = 317,
    kImportBadCgm = 332,
    kImportTooManyJpegs = 512,
    kImportBadPngHeader = 551,
    kImportPngOrder = 552,
    kImportPngHeaderLength = 553,
    kImportPngPalette = 554,
    kImportPngNoHeader = 555,
    kImportPngFilter = 556,
    kImportPngChecksum = 557,
    kImportTooLarge = 602,
    kImportNoDib = 801,
};

// The work record of one call of a context-based importer. The path is kept whole: a path cut short would
// name another file.
struct QRVImportContext {
    static constexpr uint32_t kSize = 4157;

    uint32_t size = kSize;
    KXString path;
    HGLOBAL result{};
};

// A context-based importer's reader over an opened file.
using QRVContextReader = uint16_t (*)(QRVImportContext& context, KXFile& file);
// The entry point of a context-based importer: a fresh context for the path (101 for an empty one), the
// file opened for reading (201 when it cannot be), the reader run over it; the result on success.
uint16_t QRVRunContextImporter(const KXString& path, QRVContextReader read, HGLOBAL& result);

// A packed DIB being built in a zeroed block of global memory, freed unless it is handed out.
class QRVDibBlock {
public:
    QRVDibBlock() = default;
    ~QRVDibBlock();
    QRVDibBlock(const QRVDibBlock&) = delete;
    QRVDibBlock& operator=(const QRVDibBlock&) = delete;

    // A block for a header, colours entries and height rows of the stride of width × bits: 602 past the
    // size caps (before anything is allocated), 102 when the memory cannot be had. The header is filled in
    // as every importer writes it (colours used and important = colours).
    uint16_t Allocate(int64_t width, int64_t height, int bits, uint32_t colours, UINT flags = GHND);
    // A block of exactly bytes bytes, for the BMP importer's copy of the file.
    uint16_t AllocateBytes(uint64_t bytes, UINT flags);

    BITMAPINFOHEADER* Header() const { return reinterpret_cast<BITMAPINFOHEADER*>(m_Memory); }
    RGBQUAD* Colours() const { return reinterpret_cast<RGBQUAD*>(m_Memory + sizeof(BITMAPINFOHEADER)); }
    uint8_t* Bits() const { return m_Bits; }
    uint8_t* Memory() const { return m_Memory; }
    uint32_t Stride() const { return m_Stride; }
    // Row y of the picture counted from its top, in the bottom-up rows.
    uint8_t* Row(int32_t y) const { return m_Bits + uint64_t(m_Height - 1 - y) * m_Stride; }
    // Unlocks the block and hands it to the caller.
    HGLOBAL Release();

private:
    void Free();

    HGLOBAL m_Handle{};
    uint8_t* m_Memory = nullptr;
    uint8_t* m_Bits = nullptr;
    uint32_t m_Stride = 0;
    int32_t m_Height = 0;
};

// Reads a picture file through a 64 KB buffer; larger reads go straight to the file.
class QRVImportReader {
public:
    explicit QRVImportReader(KXFile& file);
    ~QRVImportReader();
    QRVImportReader(const QRVImportReader&) = delete;
    QRVImportReader& operator=(const QRVImportReader&) = delete;

    // The bytes read: fewer than n at the end of the file or after a read error.
    uint32_t Read(void* buffer, uint32_t n);
    bool ReadAll(void* buffer, uint32_t n) { return Read(buffer, n) == n; }
    bool Skip(uint32_t n);
    // From the start of the file.
    bool Seek(uint32_t position);
    uint32_t Tell() const { return m_FilePosition - (m_End - m_Next); }
    // The file's size, or -1 when the file cannot say.
    uint32_t Size();

private:
    KXFile& m_File;
    std::unique_ptr<uint8_t[]> m_Buffer;
    uint32_t m_Next = 0, m_End = 0;
    uint32_t m_FilePosition = 0;
};

// A GDI bitmap as a packed DIB in a zeroed movable block, its colours realised through the palette (or,
// without one, the system palette on a 256-colour display, else the default palette): 0 and the handle,
// 101 without a bitmap or an out handle, 102 without memory, 801 when the bits cannot be had.
uint16_t bitmapToPackedDib(HBITMAP bitmap, HPALETTE palette, HGLOBAL* result);
