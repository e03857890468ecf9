/*
 * Creates bitmaps and DIB sections and moves pixels between them and device-independent bitmaps in
 * the caller's memory. A caller's header is first checked by ParseDibHeader, which settles the
 * pixel format and colour count; MakeDibView then wraps the caller's bits as a bitmap without
 * copying them. The transfer functions work out which rows are meant, allowing for bottom-up
 * storage, and hand the copy to BlitToTarget. GetDIBits and SetDIBits address a whole bitmap,
 * while SetDIBitsToDevice and StretchDIBits draw through a DC's state. Palettes come from the DC,
 * or from the default palette when no DC is found.
 */
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstring>

namespace {

// A KRgb holds red in bits 16 to 23 and blue in the low byte, so 0x800000 at index 1 is dark red.
constexpr KRgb kVgaColors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xc0c0c0, 0x808080, 0xff0000, 0x00ff00, 0xffff00,
                                 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};

const uint8_t* ColorTableOf(const BITMAPINFO* info) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
    // Three DWORD masks follow a plain 40-byte header, putting the table at byte 52. Larger
    // headers hold the masks inside biSize, so nothing is added for them.
    if (info->bmiHeader.biCompression == BI_BITFIELDS && info->bmiHeader.biSize == sizeof(BITMAPINFOHEADER))
        p += 3 * sizeof(DWORD);
    return p;
}

std::vector<KRgb> ReadColorTable(const BITMAPINFO* info, size_t count, UINT usage,
                                 const KPaletteObject& palette) {
    std::vector<KRgb> colors(count);
    const uint8_t* table = ColorTableOf(info);
    for (size_t i = 0; i < count; ++i) {
        // With DIB_PAL_COLORS the table holds 2-byte palette indices instead of 4-byte colours; an
        // index past the palette's end reads as black.
        if (usage == DIB_PAL_COLORS) {
            WORD index;
            std::memcpy(&index, table + 2 * i, 2);
            colors[i] = index < palette.entries.size() ? RgbFromEntry(palette.entries[index]) : 0;
        } else {
            RGBQUAD q;
            std::memcpy(&q, table + 4 * i, 4);
            colors[i] = RgbFromQuad(q);
        }
    }
    return colors;
}

// The same pixels seen without copying them; mono pixels take the bitmap's own colours.
KBitmap ViewOf(const KBitmap& b) {
    KBitmap view;
    view.width = b.width;
    view.height = b.height;
    view.format = b.format;
    view.stride = b.stride;
    view.topDown = b.topDown;
    // The pixels are borrowed, so the source bitmap must outlive the view.
    view.bits = b.bits;
    view.colors = b.colors;
    view.systemPalette = b.systemPalette;
    return view;
}

// A target over a whole bitmap, for the DIB transfers that ignore a DC's clip.
KTarget WholeBitmapTarget(KBitmap& bitmap) {
    KTarget target;
    target.bmp = &bitmap;
    target.visible = KRegion(bitmap.Bounds());
    target.paletteDevice = bitmap.systemPalette;
    return target;
}

// Keeps the masks in step with the pixel format. Formats without channel masks, the indexed ones
// and Bgr24, leave the array as it was.
void FillMasks(KBitmapObject& object) {
    switch (object.bmp.format) {
    case KPixelFormat::Rgb555:
        object.masks[0] = 0x7C00, object.masks[1] = 0x03E0, object.masks[2] = 0x001F;
        break;
    case KPixelFormat::Rgb565:
        object.masks[0] = 0xF800, object.masks[1] = 0x07E0, object.masks[2] = 0x001F;
        break;
    case KPixelFormat::Bgrx32:
        object.masks[0] = 0xFF0000, object.masks[1] = 0xFF00, object.masks[2] = 0xFF;
        break;
    default:
        break;
    }
}

bool CompatibleIsMono(HDC hdc) {
    // Bitmaps made for a memory DC follow the bitmap selected in it: a mono one gives mono
    // bitmaps, anything else the screen's format.
    KDC* dc = FindDC(hdc);
    return dc && dc->kind == KDcKind::Memory && dc->state.bitmap &&
           dc->state.bitmap->bmp.format == KPixelFormat::Mono1;
}

const KPaletteObject& PaletteOf(HDC hdc) {
    KDC* dc = FindDC(hdc);
    // With no DC found the default palette serves, so CreateDIBSection and SetDIBits can work
    // without one.
    return dc ? SelectedPalette(dc->state) : *DefaultPalette();
}

// The colours GetDIBits writes for an indexed DIB of `bits` bits made from `source`.
std::vector<KRgb> TableForGetDIBits(const KBitmap& source, int bits, const KPaletteObject& palette) {
    // At equal depth the pixel indices keep their meaning, so the source's own table is handed
    // out. A system-palette bitmap has no table of its own and takes its colours from the palette
    // below.
    if (source.bpp() == bits && !source.systemPalette)
        return source.colors;
    std::vector<KRgb> colors(size_t(1) << bits, 0);
    if (bits == 1) {
        colors[1] = 0xFFFFFF;
    } else if (bits == 4) {
        std::copy(std::begin(kVgaColors), std::end(kVgaColors), colors.begin());
    } else {
        // Entries past the end of a shorter palette stay black from the fill above: 20 palette
        // entries leave 20 to 255 at 0.
        for (size_t i = 0; i < std::min(colors.size(), palette.entries.size()); ++i)
            colors[i] = RgbFromEntry(palette.entries[i]);
    }
    return colors;
}

void WriteColorTable(BITMAPINFO* info, const std::vector<KRgb>& colors, UINT usage) {
    uint8_t* table = const_cast<uint8_t*>(ColorTableOf(info));
    for (size_t i = 0; i < colors.size(); ++i) {
        if (usage == DIB_PAL_COLORS) {
            // The indices written are simply 0, 1, 2 and so on, so pixel value i means entry i of
            // the palette.
            const WORD index = static_cast<WORD>(i);
            std::memcpy(table + 2 * i, &index, 2);
        } else {
            // The caller's buffer must have room for the whole table: 256 colours take 1024 bytes
            // after the header, or 512 as palette indices.
            const RGBQUAD q{BYTE(colors[i]), BYTE(colors[i] >> 8), BYTE(colors[i] >> 16), 0};
            std::memcpy(table + 4 * i, &q, 4);
        }
    }
}

} // namespace

// Callers may use format and colorCount only when this answers true; format can be left unset on
// failure.
bool ParseDibHeader(const BITMAPINFO* info, KPixelFormat& format, size_t& colorCount) {
    if (!info)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024)
        return false;
    // The height is widened before it is negated, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    // A depth of 0 is counted as 1 just for the size check; the switch below then refuses it.
    if (!BitmapSizeAllowed(h.biWidth, height, h.biBitCount ? h.biBitCount : 1))
        return false;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return false;
    DWORD masks[3] = {};
    if (h.biCompression == BI_BITFIELDS) {
        if (h.biBitCount != 16 && h.biBitCount != 32)
            return false;
        // Offset 40 is right for both header kinds: the masks follow a plain header there, and
        // larger headers have their mask fields at the same place.
        std::memcpy(masks, reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER), sizeof masks);
    }
    colorCount = 0;
    switch (h.biBitCount) {
    case 1:
        format = KPixelFormat::Mono1;
        break;
    case 4:
        format = KPixelFormat::Index4;
        break;
    case 8:
        format = KPixelFormat::Index8;
        break;
    case 16:
        // Uncompressed 16-bit pixels are 5-5-5 by definition; 5-6-5 has to be asked for through
        // masks, and other layouts are refused.
        if (h.biCompression == BI_RGB || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x1F))
            format = KPixelFormat::Rgb555;
        else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x1F)
            format = KPixelFormat::Rgb565;
        else
            return false;
        break;
    case 24:
        if (h.biCompression != BI_RGB)
            return false;
        format = KPixelFormat::Bgr24;
        break;
    case 32:
        if (h.biCompression == BI_BITFIELDS &&
            !(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF))
            return false;
        format = KPixelFormat::Bgrx32;
        break;
    default:
        return false;
    }
    if (h.biBitCount <= 8) {
        const size_t full = size_t(1) << h.biBitCount;
        // A biClrUsed of 0 means a full table, and larger values are cut to it: for 8 bits, 0
        // gives 256, 16 gives 16 and 300 gives 256. Deeper formats keep a count of 0.
        colorCount = h.biClrUsed ? std::min<size_t>(h.biClrUsed, full) : full;
    }
    return true;
}

bool MakeDibView(const BITMAPINFO* info, UINT usage, const void* bits, const KPaletteObject& palette,
                 KBitmap& view) {
    KPixelFormat format;
    size_t colorCount;
    if (!bits || !ParseDibHeader(info, format, colorCount))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    view.width = h.biWidth;
    // ParseDibHeader has already bounded the height, so the sign can be dropped in 32 bits here.
    view.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    view.format = format;
    view.stride = StrideFor(view.width, h.biBitCount);
    view.topDown = h.biHeight < 0;
    // The const is cast away only because KBitmap holds a writable pointer; the callers here pass
    // the view as a source.
    view.bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(bits));
    view.colors = ReadColorTable(info, colorCount, usage, palette);
    return true;
}

std::shared_ptr<KBitmapObject> MakeDeviceBitmap(int width, int height, bool mono) {
    auto object = std::make_shared<KBitmapObject>();
    KBitmap& b = object->bmp;
    b.width = width;
    b.height = height;
    if (mono) {
        b.format = KPixelFormat::Mono1;
        b.colors = {0x000000, 0xFFFFFF};
        // Marks the pixels as taking the DC's colours when drawn; the black and white table is
        // there for uses that need the bitmap's own colours.
        b.monoUsesDcColors = true;
    } else if (ScreenBits() == 8) {
        b.format = KPixelFormat::Index8;
        // No colour table is stored for this format: its indices refer to the system palette, and
        // TableForGetDIBits checks this flag for that reason.
        b.systemPalette = true;
    } else {
        b.format = ScreenBits() == 16 ? KPixelFormat::Rgb555 : KPixelFormat::Bgr24;
    }
    // Size and format must be set before this call, which allocates for them. Callers have to
    // handle the null returned on failure.
    if (!AllocatePixels(b))
        return nullptr;
    FillMasks(*object);
    return object;
}

namespace {

// A new DIB section in the format of another: depth, row order, colour table and masks.
std::shared_ptr<KBitmapObject> SectionLike(const KBitmapObject& like, int width, int height) {
    auto object = std::make_shared<KBitmapObject>();
    KBitmap& b = object->bmp;
    b.width = width;
    b.height = height;
    b.format = like.bmp.format;
    b.topDown = like.bmp.topDown;
    b.monoUsesDcColors = like.bmp.monoUsesDcColors;
    b.colors = like.bmp.colors;
    if (!AllocatePixels(b))
        return nullptr;
    object->isDibSection = true;
    // The header is copied whole and only the fields that depend on size are replaced; the
    // height's sign must agree with topDown.
    object->dibHeader = like.dibHeader;
    object->dibHeader.biWidth = width;
    object->dibHeader.biHeight = b.topDown ? -height : height;
    object->dibHeader.biSizeImage = static_cast<DWORD>(b.stride) * b.height;
    std::copy(std::begin(like.masks), std::end(like.masks), std::begin(object->masks));
    return object;
}

HBITMAP CompatibleDeviceBitmap(HDC hdc, int width, int height) {
    if (!FindDC(hdc) || width < 0 || height < 0)
        return HBITMAP();
    // An empty size gives the 1x1 mono bitmap, as on Windows.
    if (width == 0 || height == 0)
        return DefaultBitmapHandle();
    auto object = MakeDeviceBitmap(width, height, CompatibleIsMono(hdc));
    return object ? HBITMAP(RegisterObject(object)) : HBITMAP();
}

} // namespace

// A DC holding a DIB section gives a DIB section of the same format, so that scratch bitmaps made for it
// keep every bit of its pixels whatever the screen's depth.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    KDC* dc = FindDC(hdc);
    // Empty and negative sizes are left to CompatibleDeviceBitmap, so they give the same results
    // for every DC.
    if (dc && width > 0 && height > 0 && dc->kind == KDcKind::Memory && dc->state.bitmap &&
        dc->state.bitmap->isDibSection) {
        auto object = SectionLike(*dc->state.bitmap, width, height);
        return object ? HBITMAP(RegisterObject(object)) : HBITMAP();
    }
    return CompatibleDeviceBitmap(hdc, width, height);
}

// Rows of the initial bits are WORD-aligned, as CreateBitmap takes them.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    // Depths 1, 16, 24 and 32 are made on any screen. Another depth, such as 8, has to equal the
    // screen's, or no bitmap is made.
    const UINT bpp = planes * bitsPerPixel;
    std::shared_ptr<KBitmapObject> object;
    if (bpp == 1) {
        object = MakeDeviceBitmap(width, height, true);
    } else if (bpp == 16 || bpp == 24 || bpp == 32) {
        object = std::make_shared<KBitmapObject>();
        object->bmp.width = width;
        object->bmp.height = height;
        object->bmp.format =
            bpp == 16 ? KPixelFormat::Rgb555 : (bpp == 24 ? KPixelFormat::Bgr24 : KPixelFormat::Bgrx32);
        if (!AllocatePixels(object->bmp))
            return HBITMAP();
        FillMasks(*object);
    } else if (bpp == static_cast<UINT>(ScreenBits())) {
        object = MakeDeviceBitmap(width, height, false);
    }
    if (!object)
        return HBITMAP();
    if (bits) {
        const KBitmap& b = object->bmp;
        // Rounds the row up to whole 16-bit words: 10 mono pixels take (10 + 15) / 16 * 2 = 2
        // bytes, 17 take 4, and three 24-bit pixels take 10.
        const size_t rowBytes = static_cast<size_t>((b.width * b.bpp() + 15) / 16) * 2;
        // The bitmap's stride can differ from the caller's row size, so rows are copied one by
        // one, limited to the smaller of the two.
        for (int32_t y = 0; y < b.height; ++y)
            std::memcpy(b.Row(y), static_cast<const uint8_t*>(bits) + rowBytes * y,
                        std::min<size_t>(rowBytes, static_cast<size_t>(b.stride)));
    }
    return HBITMAP(RegisterObject(object));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared first, so that the failure returns below leave the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    KPixelFormat format;
    size_t colorCount;
    // Pixels in a file-mapping section are not supported; a call that passes one gets no bitmap.
    if (section || !ParseDibHeader(info, format, colorCount))
        return HBITMAP();
    auto object = std::make_shared<KBitmapObject>();
    const BITMAPINFOHEADER& h = info->bmiHeader;
    KBitmap& b = object->bmp;
    b.width = h.biWidth;
    b.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    b.format = format;
    b.topDown = h.biHeight < 0;
    b.monoUsesDcColors = format == KPixelFormat::Mono1;
    if (!AllocatePixels(b))
        return HBITMAP();
    b.colors = ReadColorTable(info, colorCount, usage, PaletteOf(hdc));
    // Pads a short table with black so that every possible index has an entry: an 8-bit DIB with
    // biClrUsed 16 ends up with 256. SetDIBColorTable can then change the added entries too.
    if (b.bpp() <= 8)
        b.colors.resize(size_t(1) << b.bpp(), 0);
    object->isDibSection = true;
    object->dibHeader = h;
    // What is kept is the plain header, so its size is reset even if the caller passed a larger
    // one.
    object->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    object->dibHeader.biSizeImage = static_cast<DWORD>(b.stride) * b.height;
    FillMasks(*object);
    if (bits)
        *bits = b.bits;
    return HBITMAP(RegisterObject(object));
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header)
        return HBITMAP();
    const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The device version is called directly, so the result has the device's format even when the
    // DC holds a DIB section. The sign of the header's height therefore plays no part in the new
    // bitmap.
    HBITMAP bitmap = CompatibleDeviceBitmap(hdc, header->biWidth, height);
    // The default bitmap is a shared one, so it is returned before the code below could write to
    // it or delete it.
    if (!bitmap || bitmap == DefaultBitmapHandle())
        return bitmap;
    // The bitmap is already registered at this point, so a failed transfer has to delete it rather
    // than just drop it.
    if ((init & CBM_INIT) && bits && info &&
        !SetDIBits(hdc, bitmap, 0, static_cast<UINT>(height), bits, info, usage)) {
        DeleteObject(bitmap);
        return HBITMAP();
    }
    return bitmap;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    auto object = FindObjectOf<KBitmapObject>(bitmap, OBJ_BITMAP);
    if (!FindDC(hdc) || !object || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    const KBitmap& b = object->bmp;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A depth of 0 is a query: the header is filled in and neither colours nor pixels are written.
    if (h.biBitCount == 0) {
        // Only the header is asked for: the bitmap's own size and depth.
        h.biWidth = b.width;
        h.biHeight = b.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b.bpp());
        // Uncompressed 16-bit would be read as 5-5-5, so a 5-6-5 bitmap must report bit fields.
        h.biCompression = b.format == KPixelFormat::Rgb565 ? BI_BITFIELDS : BI_RGB;
        h.biSizeImage = static_cast<DWORD>(b.stride) * b.height;
        h.biClrUsed = 0;
        return b.height;
    }
    KPixelFormat format;
    size_t colorCount;
    if (!ParseDibHeader(info, format, colorCount))
        return 0;
    // This is the size of the whole DIB the header describes, not of the lines asked for.
    h.biSizeImage =
        static_cast<DWORD>(StrideFor(h.biWidth, h.biBitCount)) * static_cast<DWORD>(std::abs(h.biHeight));
    std::vector<KRgb> table;
    if (h.biBitCount <= 8) {
        table = TableForGetDIBits(b, h.biBitCount, PaletteOf(hdc));
        h.biClrUsed = 0;
        WriteColorTable(info, table, usage);
    }
    // The header and colour table are complete by now, so a call without a buffer can be used to
    // fetch just those.
    if (!bits)
        return b.height;
    // A start past the end is cut to the height, which leaves a count of 0; 64 bits keep large
    // unsigned arguments from turning negative.
    const int64_t first = std::min<int64_t>(start, b.height);
    const int64_t count = std::min<int64_t>(lines, b.height - first);
    if (count <= 0)
        return 0;
    // Describes only the lines asked for. With a bitmap 100 rows high, start 10 and 20 lines, a
    // bottom-up DIB begins at row 100 - 10 - 20 = 70 and gets rows 70 to 89; a top-down one gets
    // rows 10 to 29.
    KBitmap dib;
    dib.width = h.biWidth;
    dib.height = static_cast<int32_t>(count);
    dib.format = format;
    dib.stride = StrideFor(h.biWidth, h.biBitCount);
    dib.topDown = h.biHeight < 0;
    dib.bits = static_cast<uint8_t*>(bits);
    dib.colors = std::move(table);
    // Scan line i of a bottom-up DIB is picture row height - 1 - i.
    const int32_t srcTop =
        dib.topDown ? static_cast<int32_t>(first) : static_cast<int32_t>(b.height - first - count);
    KBitmap source = ViewOf(b);
    KTarget target = WholeBitmapTarget(dib);
    // A fresh KDcState keeps the caller's DC settings out of the copy.
    BlitToTarget(KDcState{}, target, 0, 0, dib.width, dib.height, &source, 0, srcTop, dib.width, dib.height,
                 false, 0, SRCCOPY);
    return static_cast<int>(count);
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    // No DC is required here: hdc only supplies the palette for DIB_PAL_COLORS tables.
    auto object = FindObjectOf<KBitmapObject>(bitmap, OBJ_BITMAP);
    KBitmap dib;
    if (!object || !MakeDibView(info, usage, bits, PaletteOf(hdc), dib))
        return 0;
    KBitmap& b = object->bmp;
    // The range is taken from the height in the header, before dib.height is cut down to the lines
    // supplied.
    const int64_t first = std::min<int64_t>(start, dib.height);
    const int64_t count = std::min<int64_t>(lines, dib.height - first);
    if (count <= 0)
        return 0;
    // The bits hold only the scan lines from `start` on.
    dib.height = static_cast<int32_t>(count);
    // For a bottom-up DIB the lines count from the bitmap's last row: start 0 with 5 lines into 40
    // rows lands on rows 35 to 39.
    const int32_t dstTop =
        dib.topDown ? static_cast<int32_t>(first) : static_cast<int32_t>(b.height - first - count);
    KTarget target = WholeBitmapTarget(b);
    BlitToTarget(KDcState{}, target, 0, dstTop, dib.width, dib.height, &dib, 0, 0, dib.width, dib.height,
                 false, 0, SRCCOPY);
    return static_cast<int>(count);
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    KDC* dc = FindDC(hdc);
    KBitmap dib;
    if (!dc || !MakeDibView(info, usage, bits, SelectedPalette(dc->state), dib))
        return 0;
    const int64_t count = std::min<int64_t>(lines, dib.height);
    // The upper limits also make the casts to signed 32-bit values below exact.
    if (count <= 0 || width == 0 || height == 0 || width > 32768 || height > 32768)
        return 0;
    dib.height = static_cast<int32_t>(count);
    const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    // Source rows count up from the bottom for a bottom-up DIB, down from the top for a top-down one.
    const int32_t bandTop = dib.topDown ? ySrc - static_cast<int32_t>(startScan)
                                        : static_cast<int32_t>(startScan + count) - ySrc - h;
    KTarget target;
    if (!AcquireTarget(*dc, target))
        return 0;
    // Only the origin goes through the DC's mapping; width and height are already device pixels,
    // as this call never scales.
    const POINT d = LogicalToDevice(dc->state, POINT{xDest, yDest});
    // Bands of one picture fit together through bandTop. For a bottom-up image 100 rows high sent
    // as two bands of 50, the band with startScan 0 gets 50 - 0 - 100 = -50, so its first row
    // falls on destination row 50; the band with startScan 50 gets 0 and fills the top.
    BlitToTarget(dc->state, target, d.x, d.y, w, h, &dib, xSrc, bandTop, w, h, false, 0, SRCCOPY);
    return static_cast<int>(count);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
    KDC* dc = FindDC(hdc);
    KBitmap dib;
    if (!dc || !MakeDibView(info, usage, bits, SelectedPalette(dc->state), dib))
        return 0;
    // A bottom-up DIB measures the source rectangle from its bottom edge.
    int32_t sy = ySrc;
    // In a DIB 100 rows high, ySrc 10 with height 20 spans 10 to 30 and starts at row 100 - 30 =
    // 70. Given as ySrc 30 with height -20 it starts at 100 - 10 = 90 and runs upwards over the
    // same rows, which mirrors the picture.
    if (!dib.topDown) {
        const int32_t lo = std::min(ySrc, ySrc + srcHeight), hi = std::max(ySrc, ySrc + srcHeight);
        sy = srcHeight >= 0 ? dib.height - hi : dib.height - lo;
    }
    KTarget target;
    if (!AcquireTarget(*dc, target))
        return 0;
    const POINT d0 = LogicalToDevice(dc->state, POINT{xDest, yDest});
    // Both corners are mapped and subtracted, so the size follows the DC's scaling; a negative
    // difference asks for a mirrored picture.
    const POINT d1 = LogicalToDevice(dc->state, POINT{xDest + destWidth, yDest + destHeight});
    if (!BlitToTarget(dc->state, target, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, &dib, xSrc, sy, srcWidth,
                      srcHeight, false, 0, rop))
        return 0;
    return std::abs(srcHeight);
}

namespace {

// The pointer is borrowed from the DC's state, so it is good only while the bitmap stays selected;
// the colour table calls use it at once and do not keep it.
KBitmapObject* SelectedDibSection(HDC hdc) {
    KDC* dc = FindDC(hdc);
    if (!dc || dc->kind != KDcKind::Memory || !dc->state.bitmap || !dc->state.bitmap->isDibSection)
        return nullptr;
    return dc->state.bitmap.get();
}

} // namespace

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    KBitmapObject* dib = SelectedDibSection(hdc);
    // Sections deeper than 8 bits have an empty table, so they stop here as well. The check on
    // start also keeps the subtraction below from wrapping.
    if (!dib || !colors || start >= dib->bmp.colors.size())
        return 0;
    // The count is cut at the table's end: start 10 and count 10 in a 16-colour table give 6.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(dib->bmp.colors.size()) - start);
    for (UINT i = 0; i < n; ++i) {
        const KRgb c = dib->bmp.colors[start + i];
        colors[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
    }
    return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    KBitmapObject* dib = SelectedDibSection(hdc);
    if (!dib || !colors || start >= dib->bmp.colors.size())
        return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(dib->bmp.colors.size()) - start);
    // Only the table changes; the pixels keep their indices and take on the new colours the next
    // time they are read through it.
    for (UINT i = 0; i < n; ++i)
        dib->bmp.colors[start + i] = RgbFromQuad(colors[i]);
    return n;
}
