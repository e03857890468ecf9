// The GDI's own objects and tables: bitmaps, pens, brushes, palettes, regions, device contexts.
#pragma once

#include "platform/Surface.h"
#include "platform/WinGdi.h"
#include "platform/gdi/Region.h"

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

// ---- Pixel formats ----

enum class KPixelFormat : uint8_t { Mono1, Index4, Index8, Rgb555, Rgb565, Bgr24, Bgrx32 };

// A colour as 24- and 32-bit pixels hold it in memory: 0x00RRGGBB (blue in the low byte).
using KRgb = uint32_t;
inline constexpr KRgb RgbFromColorref(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline constexpr COLORREF ColorrefFromRgb(KRgb c) {
    return RgbFromColorref(c);
}
inline KRgb RgbFromQuad(const RGBQUAD& q) {
    return (KRgb(q.rgbRed) << 16) | (KRgb(q.rgbGreen) << 8) | q.rgbBlue;
}
inline KRgb RgbFromEntry(const PALETTEENTRY& e) {
    return (KRgb(e.peRed) << 16) | (KRgb(e.peGreen) << 8) | e.peBlue;
}
inline constexpr int BitsOf(KPixelFormat format) {
    constexpr int kBits[] = {1, 4, 8, 16, 16, 24, 32};
    return kBits[static_cast<int>(format)];
}
// Squared distance between two colours, the measure of every nearest-colour search.
int ColorDistance(KRgb a, KRgb b);
// Index of the nearest colour; among equally near ones the first.
int NearestIndex(const KRgb* table, size_t count, KRgb color);

// Pixels of a bitmap: DDBs are top-down with rows padded to 4 bytes; DIB sections follow their header.
struct KBitmap {
    int32_t width = 0;
    int32_t height = 0;
    KPixelFormat format = KPixelFormat::Bgr24;
    int32_t stride = 0;
    bool topDown = true;
    uint8_t* bits = nullptr;
    std::vector<uint8_t> storage;
    std::vector<KRgb> colors;      // indexed formats; a mono DDB holds black, white
    bool systemPalette = false;    // an 8-bit DDB on the palette screen: indices of the system palette
    bool monoUsesDcColors = false; // a 1-bit bitmap in a DC: text and background colours stand in for 0 and 1
    int bpp() const { return BitsOf(format); }
    uint8_t* Row(int32_t y) const {
        return bits + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
    }
    RECT Bounds() const { return RECT{0, 0, width, height}; }
    // Colour of a colour-table index (black outside the table).
    KRgb TableColor(uint32_t index) const;
    size_t TableSize() const;
};

int32_t StrideFor(int32_t width, int bpp);
// False when the size is outside what any bitmap may have (32768 pixels a side, 512 MiB).
bool BitmapSizeAllowed(int64_t width, int64_t height, int bpp);
// Allocates zeroed pixels for the bitmap's size and format.
bool AllocatePixels(KBitmap& bitmap);

// Raw pixel value x of a row in format F: an index, a 16-bit word or a 24/32-bit 0x00RRGGBB. The one reader
// of every format, for single pixels and whole rows.
template <KPixelFormat F> inline uint32_t RawPixelAt(const uint8_t* row, int32_t x) {
    if constexpr (F == KPixelFormat::Mono1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    else if constexpr (F == KPixelFormat::Index4)
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    else if constexpr (F == KPixelFormat::Index8)
        return row[x];
    else if constexpr (F == KPixelFormat::Rgb555 || F == KPixelFormat::Rgb565)
        return row[2 * x] | (uint32_t(row[2 * x + 1]) << 8);
    else {
        constexpr int kBytes = F == KPixelFormat::Bgr24 ? 3 : 4;
        const uint8_t* p = row + kBytes * x;
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
}
// Calls f with the format as a compile-time constant, so that per-pixel loops specialise on it.
template <class F> inline decltype(auto) WithFormat(KPixelFormat format, F&& f) {
    switch (format) {
    case KPixelFormat::Mono1:
        return f(std::integral_constant<KPixelFormat, KPixelFormat::Mono1>{});
    case KPixelFormat::Index4:
        return f(std::integral_constant<KPixelFormat, KPixelFormat::Index4>{});
    case KPixelFormat::Index8:
        return f(std::integral_constant<KPixelFormat, KPixelFormat::Index8>{});
    case KPixelFormat::Rgb555:
        return f(std::integral_constant<KPixelFormat, KPixelFormat::Rgb555>{});
    case KPixelFormat::Rgb565:
        return f(std::integral_constant<KPixelFormat, KPixelFormat::Rgb565>{});
    case KPixelFormat::Bgr24:
        return f(std::integral_constant<KPixelFormat, KPixelFormat::Bgr24>{});
    default:
        return f(std::integral_constant<KPixelFormat, KPixelFormat::Bgrx32>{});
    }
}
uint32_t ReadPixel(const KBitmap& bitmap, int32_t x, int32_t y);
void WritePixel(const KBitmap& bitmap, int32_t x, int32_t y, uint32_t raw);
KRgb DecodePixel(const KBitmap& bitmap, uint32_t raw);
// The raw value that shows a colour best in the bitmap's format.
uint32_t EncodeColor(const KBitmap& bitmap, KRgb color);

// Memoises nearest-colour searches for one operation.
class KColorEncoder {
public:
    explicit KColorEncoder(const KBitmap& target) : target_(target) {}
    uint32_t operator()(KRgb color);

private:
    const KBitmap& target_;
    std::unordered_map<KRgb, uint32_t> cache_;
    KRgb lastColor_ = 0xFFFFFFFFu;
    uint32_t lastRaw_ = 0;
};

// ---- The screen and the system palette ----

int ScreenBits();
int ScreenWidth();
int ScreenHeight();
// The 256 colours of the palette screen's hardware palette (20 static colours at 0-9 and 246-255).
const std::vector<KRgb>& SystemPalette();
std::vector<KRgb>& MutableSystemPalette();
const std::vector<KRgb>& StaticColors();
// Snaps a row of 24-bit pixels to what the 8- or 16-bit screen can show.
void SnapRowToScreen(uint8_t* row, int32_t count, int bits);

// ---- Objects ----

struct KGdiObject {
    explicit KGdiObject(DWORD objectType) : type(objectType) {}
    virtual ~KGdiObject() = default;
    DWORD type;
    bool stock = false;
};

struct KBitmapObject : KGdiObject {
    KBitmapObject() : KGdiObject(OBJ_BITMAP) {}
    KBitmap bmp;
    bool isDibSection = false;
    BITMAPINFOHEADER dibHeader;
    DWORD masks[3] = {};
    uint32_t selectedInto = 0; // the DC holding it, 0 when free
};

struct KPenObject : KGdiObject {
    KPenObject() : KGdiObject(OBJ_PEN) {}
    UINT style = PS_SOLID; // with end cap, join and type bits
    int width = 1;
    COLORREF color = 0;
    int Kind() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

struct KBrushObject : KGdiObject {
    KBrushObject() : KGdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<KBitmap> pattern; // BS_PATTERN: a copy of the bitmap as it was when the brush was made
};

struct KPaletteObject : KGdiObject {
    KPaletteObject() : KGdiObject(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

struct KRegionObject : KGdiObject {
    KRegionObject() : KGdiObject(OBJ_REGION) {}
    KRegion region;
};

// Fonts belong to the text engine; the raster core only keeps their handles selectable.
struct KFontObject : KGdiObject {
    KFontObject() : KGdiObject(OBJ_FONT) {}
    int stockIndex = -1;
    LOGFONTA logFont; // as created; the text engine realises it per device size
};
// The logical font behind a stock font (SYSTEM_FONT, ANSI_VAR_FONT, ...), at the Windows sizes.
LOGFONTA StockLogFont(int stockIndex);
int GetFontObject(const KFontObject& font, int size, LPVOID out);

HGDIOBJ RegisterObject(std::shared_ptr<KGdiObject> object);
std::shared_ptr<KGdiObject> FindObject(HGDIOBJ handle);
template <class T> std::shared_ptr<T> FindObjectOf(HGDIOBJ handle, DWORD type) {
    std::shared_ptr<KGdiObject> object = FindObject(handle);
    if (!object || object->type != type)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}
std::shared_ptr<KPaletteObject> DefaultPalette();
HBITMAP DefaultBitmapHandle();
// A new 24-, 16- or 8-bit DDB in the screen's format, or a mono one.
std::shared_ptr<KBitmapObject> MakeDeviceBitmap(int width, int height, bool mono);
// Makes a bitmap view over caller-owned DIB bits (no copy); false for a header this GDI cannot draw.
bool MakeDibView(const BITMAPINFO* info, UINT usage, const void* bits, const KPaletteObject& palette,
                 KBitmap& view);
// Checks a DIB header and gives its format and colour count; false for anything unsupported.
bool ParseDibHeader(const BITMAPINFO* info, KPixelFormat& format, size_t& colorCount);

// ---- Device contexts ----

enum class KDcKind { Memory, Window, Screen, Printer };

// A printer DC's device: its page raster (the DC's bitmap), capabilities and document (platform/printing).
struct KPrinterDevice;
int PrinterDeviceCaps(const KPrinterDevice& device, int index);

struct KDcState {
    std::shared_ptr<KBitmapObject> bitmap;
    HBITMAP bitmapHandle;
    std::shared_ptr<KPenObject> pen;
    HPEN penHandle;
    std::shared_ptr<KBrushObject> brush;
    HBRUSH brushHandle;
    std::shared_ptr<KFontObject> font;
    HFONT fontHandle;
    std::shared_ptr<KPaletteObject> palette;
    HPALETTE paletteHandle;
    bool hasClip = false;
    KRegion clip; // device coordinates
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    int arcDirection = AD_COUNTERCLOCKWISE;
    int mapMode = MM_TEXT;
    POINT brushOrg;
    POINT position;
    POINT windowOrg;
    POINT viewportOrg;
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;  // logical units after every character
    int breakExtra = 0; // SetTextJustification: logical units spread over breakCount break characters
    int breakCount = 0;
    int breakError = 0; // the running remainder that text output carries from one call to the next
};

struct KDC {
    uint32_t id = 0;
    KDcKind kind = KDcKind::Memory;
    HWND hwnd;
    KDcState state;
    std::vector<KDcState> saved;
    std::shared_ptr<KPrinterDevice> printer; // printer DCs only
};

KDC* FindDC(HDC hdc);
HDC RegisterDC(std::unique_ptr<KDC> dc);
void DestroyDC(HDC hdc);

// Where a DC's pixels are for one operation: the bitmap, how device coordinates map onto it, and the part
// of the device that may be drawn (clip region within the bitmap or window client area).
struct KTarget {
    KBitmap* bmp = nullptr;
    KBitmap surfaceView; // window DCs: the window surface seen as a 24-bit top-down bitmap
    POINT offset;        // added to device coordinates to address the bitmap
    KRegion visible;     // device coordinates
    int snapBits = 0;    // 8 or 16: rows written into a window surface are snapped to the screen depth
    HWND hwnd;
    bool paletteDevice = false;
};

// False when the DC has nothing to draw on.
bool AcquireTarget(KDC& dc, KTarget& target);
// Tells the window system which device rectangle changed (window DCs only).
void NoteDrawn(const KTarget& target, const RECT& deviceRect);
// The bitmap (or surface view) a DC reads from, with its offset; false when there is none.
bool AcquireSource(KDC& dc, KTarget& source);

// The window system's side of window DCs, bound by the window-DC code so that only it depends on it.
struct KWindowSurfaceHooks {
    KSurface* (*fetch)(HWND, POINT*, RECT*) = nullptr;
    void (*damaged)(HWND, const RECT&) = nullptr;
    std::vector<RECT> (*clippedChildren)(HWND) = nullptr;
};
extern KWindowSurfaceHooks gWindowSurfaceHooks;

// ---- Coordinates ----

POINT LogicalToDevice(const KDcState& s, POINT p);
POINT DeviceToLogical(const KDcState& s, POINT p);
RECT LogicalRectToDevice(const KDcState& s, const RECT& r); // normalised
int LogicalWidthToDevice(const KDcState& s, int width);
// Rounds a * b / c half away from zero, as Windows scaling does.
int32_t ScaleRound(int64_t a, int64_t b, int64_t c);

// ---- Colours ----

const KPaletteObject& SelectedPalette(const KDcState& s);
// A COLORREF of any kind (RGB, palette index, palette-relative) as the colour the DC draws it with.
KRgb ResolveColor(const KDcState& s, const KTarget& target, COLORREF color);
