/*
 * Runs a picture importer over an opened file and supplies what it works with: a buffered reader
 * with cheap short seeks, and an owner for a global memory block laid out as a packed DIB. A block
 * is allocated and locked, filled through its pointers, then handed out by Release; if that never
 * happens, the destructor frees it. The conversion of a GDI bitmap at the end takes this same
 * path. Failures come back as 16-bit status codes.
 */
#include "render/QRVImportContext.h"

#include "qrvfile/KXFile.h"
#include "qrvfile/KXWin32File.h"
#include "render/QRVDIB.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t kReadBuffer = 65536;
} // namespace

// The result starts null and is set only after the importer reports kImportOk, so a caller never
// receives a handle along with a failure status.
uint16_t QRVRunContextImporter(const KXString& path, QRVContextReader read, HGLOBAL& result) {
    result = HGLOBAL();
    QRVImportContext context;
    context.path = path;
    if (context.path.GetLength() == 0)
        return kImportBadCall;
    KXWin32File file(path);
    if (!file.Open(KXFile::kRead))
        return kImportCannotOpen;
    const uint16_t status = read(context, file);
    file.Close();
    if (status != kImportOk)
        return status;
    result = context.result;
    return kImportOk;
}

QRVDibBlock::~QRVDibBlock() {
    Free();
}

void QRVDibBlock::Free() {
    if (!m_Handle)
        return;
    GlobalUnlock(m_Handle);
    GlobalFree(m_Handle);
    m_Handle = HGLOBAL();
    m_Memory = m_Bits = nullptr;
}

// Frees the block already held, so one object can be allocated repeatedly. The block stays locked
// until Free or Release, which keeps m_Memory valid meanwhile.
uint16_t QRVDibBlock::AllocateBytes(uint64_t bytes, UINT flags) {
    Free();
    if (bytes > QRVDIB::kMaxBytes + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD))
        return kImportTooLarge;
    m_Handle = GlobalAlloc(flags | GMEM_ZEROINIT, SIZE_T(bytes));
    if (!m_Handle)
        return kImportNoMemory;
    m_Memory = static_cast<uint8_t*>(GlobalLock(m_Handle));
    if (!m_Memory) {
        GlobalFree(m_Handle);
        m_Handle = HGLOBAL();
        return kImportNoMemory;
    }
    return kImportOk;
}

// Builds header, colour table and pixels in one block. With 256 colours the pixels start at 40 +
// 256 * 4 = 1064 bytes.
uint16_t QRVDibBlock::Allocate(int64_t width, int64_t height, int bits, uint32_t colours, UINT flags) {
    // The 64-bit sides are checked before they are narrowed to 32 bits below; zero and negative
    // sizes also give kImportTooLarge.
    if (width < 1 || height < 1 || width > QRVDIB::kMaxSide || height > QRVDIB::kMaxSide)
        return kImportTooLarge;
    const uint64_t stride = QRVDIB::Stride(int32_t(width), bits);
    const uint64_t image = stride * uint64_t(height);
    if (image > QRVDIB::kMaxBytes)
        return kImportTooLarge;
    const uint64_t table = uint64_t(colours) * sizeof(RGBQUAD);
    if (const uint16_t status = AllocateBytes(sizeof(BITMAPINFOHEADER) + table + image, flags))
        return status;
    BITMAPINFOHEADER* header = Header();
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = int32_t(width);
    header->biHeight = int32_t(height);
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(image);
    header->biClrUsed = colours;
    header->biClrImportant = colours;
    m_Bits = m_Memory + sizeof(BITMAPINFOHEADER) + table;
    m_Stride = uint32_t(stride);
    m_Height = int32_t(height);
    return kImportOk;
}

// Ownership passes to the caller, unlocked; clearing the members keeps the destructor from freeing
// the handle.
HGLOBAL QRVDibBlock::Release() {
    const HGLOBAL handle = m_Handle;
    if (handle)
        GlobalUnlock(handle);
    m_Handle = HGLOBAL();
    m_Memory = m_Bits = nullptr;
    return handle;
}

QRVImportReader::QRVImportReader(KXFile& file) : m_File(file), m_Buffer(new uint8_t[kReadBuffer]) {}

QRVImportReader::~QRVImportReader() = default;

// Returns the bytes delivered; fewer than n means the file ended or a read failed. Buffered bytes
// go first.
uint32_t QRVImportReader::Read(void* buffer, uint32_t n) {
    uint8_t* to = static_cast<uint8_t*>(buffer);
    uint32_t done = std::min(n, m_End - m_Next);
    std::memcpy(to, m_Buffer.get() + m_Next, done);
    m_Next += done;
    while (done < n) {
        uint32_t got = 0;
        // A remainder of at least 65536 bytes goes straight to the caller's memory. The buffer is
        // then marked empty, because Seek works out its file range from m_FilePosition and m_End.
        if (n - done >= kReadBuffer) {
            if (!m_File.Read(to + done, n - done, got) || got == 0)
                return done;
            m_FilePosition += got;
            m_Next = m_End = 0;
            done += got;
            continue;
        }
        if (!m_File.Read(m_Buffer.get(), kReadBuffer, got) || got == 0)
            return done;
        m_FilePosition += got;
        m_Next = 0;
        m_End = got;
        const uint32_t part = std::min(n - done, got);
        std::memcpy(to + done, m_Buffer.get(), part);
        m_Next = part;
        done += part;
    }
    return done;
}

bool QRVImportReader::Skip(uint32_t n) {
    // The sum is taken in 64 bits so that a large n can't wrap round to a position inside the
    // file.
    const uint64_t target = uint64_t(Tell()) + n;
    if (target > Size())
        return false;
    return Seek(uint32_t(target));
}

bool QRVImportReader::Seek(uint32_t position) {
    // The buffer holds the m_End bytes just before m_FilePosition. After a first full read both
    // are 65536, so seeking to 100 only sets m_Next to 100, without touching the file.
    const uint32_t bufferStart = m_FilePosition - m_End;
    if (position >= bufferStart && position <= m_FilePosition) {
        m_Next = position - bufferStart;
        return true;
    }
    // The file takes a signed 32-bit offset, so larger positions are refused before the cast.
    if (position > 0x7FFFFFFFu || !m_File.Seek(int32_t(position), KXFile::kFromStart))
        return false;
    m_FilePosition = position;
    m_Next = m_End = 0;
    return true;
}

uint32_t QRVImportReader::Size() {
    uint32_t size = KXFile::kUnknown, time = 0;
    if (!m_File.GetSizeAndTime(size, time))
        return KXFile::kUnknown;
    return size;
}

namespace {

// The system's 256 palette entries as a palette, on a display that has them; null otherwise.
HPALETTE SystemPalette(HDC screen) {
    if (!(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) || GetDeviceCaps(screen, SIZEPALETTE) != 256)
        return HPALETTE();
    // LOGPALETTE already contains one entry, so 255 more make 256.
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    GetSystemPaletteEntries(screen, 0, 256, logical->palPalEntry);
    return CreatePalette(logical);
}

} // namespace

uint16_t bitmapToPackedDib(HBITMAP bitmap, HPALETTE palette, HGLOBAL* result) {
    if (!result || !bitmap)
        return kImportBadCall;
    *result = HGLOBAL();
    BITMAP info;
    if (!GetObjectA(bitmap, sizeof info, &info))
        return kImportBadCall;
    HDC screen = GetDC(HWND());
    HPALETTE made{};
    if (!palette) {
        made = SystemPalette(screen);
        palette = made ? made : HPALETTE(GetStockObject(DEFAULT_PALETTE));
    }
    const int bits = info.bmBitsPixel * info.bmPlanes;
    QRVDibBlock dib;
    // Up to 8 bits the table has one entry for each pixel value, 16 at 4 bits; deeper bitmaps get
    // none.
    uint16_t status = dib.Allocate(info.bmWidth, info.bmHeight, bits, bits <= 8 ? 1u << bits : 0);
    if (status == kImportOk) {
        const BITMAPINFOHEADER wanted = *dib.Header();
        // The palette must be selected and realized before GetDIBits, which takes the colours of a
        // palette-based bitmap from the DC.
        HPALETTE previous = SelectPalette(screen, palette, FALSE);
        RealizePalette(screen);
        const int lines = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), dib.Bits(),
                                    reinterpret_cast<BITMAPINFO*>(dib.Header()), DIB_RGB_COLORS);
        // The previous palette goes back first, since one made here is deleted below and must not
        // still be selected.
        SelectPalette(screen, previous, FALSE);
        // GetDIBits may change the header; the picture keeps the one it was made with.
        *dib.Header() = wanted;
        // No lines copied means failure: the handle stays in dib, whose destructor frees it.
        if (lines == 0)
            status = kImportNoDib;
        else
            *result = dib.Release();
    }
    if (made)
        DeleteObject(made);
    ReleaseDC(HWND(), screen);
    return status;
}
