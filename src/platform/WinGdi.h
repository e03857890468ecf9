// The drawing services: device contexts, bitmaps and DIBs, raster operations, pens, brushes, palettes,
// regions, clipping, coordinate mapping and shapes, with the pixel rules of Windows GDI.
#pragma once

#include "platform/WinRect.h"
#include "platform/WinTypes.h"

// ---- Structures ----

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    // In a BMP file these two bytes are the letters "BM", which a little-endian WORD load reads as
    // 0x4D42. The default 0 is not that mark, so a writer has to set it.
    WORD bfType = 0;
    // Packing to 2 keeps this field at offset 2, where the file has it. Natural alignment would
    // push it to offset 4 and grow the structure to 16 bytes.
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    // Byte distance from the start of the file to the pixel rows. With a 40-byte info header and
    // 256 colours it is 14 + 40 + 256 * 4 = 1078.
    DWORD bfOffBits = 0;
};
#pragma pack(pop)
// The structure has to match the file header byte for byte; this stops the build if the packing is
// lost.
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    // Tells a reader which header layout follows, so it must be set to sizeof(BITMAPINFOHEADER)
    // before use; the default is 0.
    DWORD biSize = 0;
    // In pixels. Rows are padded to whole DWORDs, so the stride is (width * bits + 31) / 32 * 4:
    // 10 pixels of 24 bits give 271 / 32 = 8 DWORDs, or 32 bytes for 30 bytes of pixels.
    LONG biWidth = 0;
    LONG biHeight = 0; // positive: bottom-up rows; negative: top-down
    WORD biPlanes = 0;
    // Depths 1, 4 and 8 are indices into the colour table; 16, 24 and 32 hold the colour in the
    // pixel itself.
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    // May stay 0 for BI_RGB, where stride times the absolute height gives the size. Run-length
    // data has no such formula and needs the real byte count.
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    // 0 stands for the full table of an indexed depth, so an 8-bit image with 0 here has 256
    // entries. Code that sizes or skips the table has to expand that 0 first.
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

// Blue comes first in memory, while a COLORREF keeps red in its low byte. Casting between the two
// swaps red and blue, so convert field by field.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
struct RGBTRIPLE {
    BYTE rgbtBlue = 0;
    BYTE rgbtGreen = 0;
    BYTE rgbtRed = 0;
};

// The colour table (or, for DIB_PAL_COLORS, WORD palette indices; for BI_BITFIELDS, three DWORD masks)
// follows the header in memory.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one entry but used as the start of a longer table. Allocate for the real
    // count: 256 colours need 40 + 256 * 4 = 1064 bytes, while sizeof(BITMAPINFO) covers a single
    // entry.
    RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    // Bytes from one row to the next. Device bitmaps pad rows to a WORD and DIB sections to a
    // DWORD, so take the stride from here rather than from the width.
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    // Points at the pixels of a DIB section; a device-dependent bitmap has no such address and
    // leaves it null.
    LPVOID bmBits = nullptr;
};

struct DIBSECTION {
    // First on purpose of layout: a caller that asks GetObjectA for just a BITMAP gets the leading
    // part of the same data.
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    // Red, green and blue masks, in that order, meaningful for BI_BITFIELDS. For 5-6-5 pixels they
    // are 0xF800, 0x07E0 and 0x001F.
    DWORD dsBitfields[3] = {};
    HANDLE dshSection;
    DWORD dsOffset = 0;
};

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth; // only x is used
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    // Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN,
    // nothing for BS_SOLID. It is pointer-sized because it may carry a handle.
    ULONG_PTR lbHatch = 0;
};

// Red comes first here and blue first in RGBQUAD, so a colour table cannot be block-copied into a
// palette.
struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
struct LOGPALETTE {
    // 0x300 is the version number the palette format requires; leave the default in place.
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    // The first of palNumEntries entries. A 256-colour palette needs 4 + 256 * 4 = 1028 bytes, so
    // it is built in a larger buffer and not as a plain LOGPALETTE variable.
    PALETTEENTRY palPalEntry[1];
};

// ---- Constants ----

#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
// A failure value other than null; a test for null alone lets it through.
#define HGDI_ERROR (HGDIOBJ(0xFFFFFFFFu))

// Ternary raster operations.
#define SRCCOPY 0x00CC0020u
// Bits 16-23 of a raster operation are its truth table over pattern 0xF0, source 0xCC and
// destination 0xAA. SRCPAINT is source OR destination: 0xCC | 0xAA = 0xEE.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
// Source XOR destination, 0xCC ^ 0xAA = 0x66. Drawing the same source twice puts the destination
// back.
#define SRCINVERT 0x00660046u
// Source AND NOT destination: 0xCC & 0x55 = 0x44.
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
// NOT source OR destination: 0x33 | 0xAA = 0xBB. Despite the likeness to MERGECOPY, which is
// source AND pattern (0xC0), no pattern takes part.
#define MERGEPAINT 0x00BB0226u
// The pattern alone. An operation needs no source when ((t >> 2) ^ t) & 0x33 is 0 for its truth
// table t: 0xF0 gives 0x3C ^ 0xF0 = 0xCC, and 0xCC & 0x33 = 0. PatBlt has no source to offer, so
// it takes operations of this kind.
#define PATCOPY 0x00F00021u
// Three operands: pattern OR NOT source OR destination, 0xF0 | 0x33 | 0xAA = 0xFB.
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// Destination AND NOT source, 0xAA & 0x33 = 0x22: clears the destination where the source has
// ones, the masking half of a transparent blit.
#define DSna 0x00220326u

// Binary raster operations for pens and shape fills.
#define R2_BLACK 1
// Each code less one is a four-bit truth table over pen 1100 and destination 1010. Here NOT (pen
// OR destination) is 0001, so the code is 1 + 1 = 2.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
// 1100 XOR 1010 = 0110, so 6 + 1 = 7. A second stroke with the same pen erases the first, which
// suits rubber-band outlines.
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
// The pen value 1100 is 12, plus one. A new DC starts with this mode.
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// When shrinking, the dropped rows and columns are ANDed into the kept ones, so black detail
// survives. WHITEONBLACK ORs them and keeps white detail.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
// Drops surplus rows and columns without mixing them. Use it for colour images, where ANDing or
// ORing pixel values gives false colours.
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

#define TRANSPARENT 1
#define OPAQUE 2

// Fills the areas reached by crossing an odd number of edges. A five-pointed star drawn in one
// stroke keeps an empty centre with this mode and a filled one with WINDING.
#define ALTERNATE 1
#define WINDING 2

#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

// The colour passed names the border at which filling stops; with FLOODFILLSURFACE it names the
// area to be replaced.
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// The stock indices skip 9, so a loop over them has to allow for an index without an object.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Object types (GetObjectType, GetCurrentObject).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// Memory DCs have their own type, so a test for "is a DC" has to accept this value as well as
// OBJ_DC.
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
// An extended pen style packs four fields. 0x00012201 splits into PS_DASH (0x1), PS_ENDCAP_FLAT
// (0x200), PS_JOIN_MITER (0x2000) and PS_GEOMETRIC (0x10000). Mask before comparing, as the
// zero-valued names cannot be tested with a bitwise AND.
#define PS_STYLE_MASK 0x0000000Fu
#define PS_ENDCAP_ROUND 0x00000000u
#define PS_ENDCAP_SQUARE 0x00000100u
#define PS_ENDCAP_FLAT 0x00000200u
#define PS_ENDCAP_MASK 0x00000F00u
#define PS_JOIN_ROUND 0x00000000u
#define PS_JOIN_BEVEL 0x00001000u
#define PS_JOIN_MITER 0x00002000u
#define PS_JOIN_MASK 0x0000F000u
#define PS_COSMETIC 0x00000000u
#define PS_GEOMETRIC 0x00010000u
#define PS_TYPE_MASK 0x000F0000u

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// DIBs.
#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u
#define DIB_RGB_COLORS 0u
// The table's entries are then two bytes wide, so 256 colours take 512 bytes instead of 1024.
// Pixel offsets computed with RGBQUAD would land too far on.
#define DIB_PAL_COLORS 1u
// Tells CreateDIBitmap to fill the new bitmap from the bits given; without it the contents are not
// initialised from them.
#define CBM_INIT 0x04u

// Palettes.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// Regions.
#define ERROR 0
// Empty is a success. Compare with ERROR to find failure and with NULLREGION to find that nothing
// is left to draw.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The first region minus the second; unlike AND, OR and XOR the order of the operands matters.
#define RGN_DIFF 4
// Copies the first region; the second is not used.
#define RGN_COPY 5

// Mapping modes.
#define MM_TEXT 1
// From here through MM_TWIPS the y axis points up, so positions below the origin are negative. In
// MM_TEXT y grows downwards.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
// A twip is 1/1440 inch, a twentieth of a point.
#define MM_TWIPS 6
// Both axes keep the same scale, so the viewport extent is trimmed to fit. Set the window extent
// before the viewport extent, since the trimming depends on it.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Device capabilities.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
// Turns point sizes into font heights: 10 points at 96 per inch is MulDiv(10, 96, 72) = 13, passed
// as -13 to ask for the character height.
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define RASTERCAPS 38
// An answer to TECHNOLOGY, not a text format, though it shares the DT_ prefix with the DrawTextA
// flags and the value of DT_CENTER.
#define DT_RASDISPLAY 1
// The RC_ values are single bits of the RASTERCAPS answer; test them with a bitwise AND.
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// System colours (classic scheme).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

// Scrolling.
#define SW_SCROLLCHILDREN 0x0001u
#define SW_INVALIDATE 0x0002u
#define SW_ERASE 0x0004u

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC reference);
// For DCs made with a Create call; those from GetDC and GetWindowDC go back through ReleaseDC.
// Select the original bitmap back in first, so that the bitmap used can be deleted.
BOOL DeleteDC(HDC hdc);
// GetDC(NULL) is the screen DC; a window's DC draws into its client area.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// A DC on a window's client area; the window system's BeginPaint asks for its DC here.
HDC CreateWindowDC(HWND hwnd);
// Pushes the DC's state and answers its level, 0 on failure. Keep the level if the matching
// restore may have to unwind nested saves.
int SaveDC(HDC hdc);
// A positive value names a level from SaveDC, a negative one counts back from the top: -1 is the
// latest save. States above the restored one are discarded.
BOOL RestoreDC(HDC hdc, int savedDC);
int GetDeviceCaps(HDC hdc, int index);
// Finishes queued drawing; call it before touching a DIB section's pixels through their pointer,
// or the two accesses may be out of order.
BOOL GdiFlush();

// Answers the object it replaces, which the caller has to select back before deleting its own. For
// a region the answer is a complexity code instead, with HGDI_ERROR for failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
// The object's type decides the structure written: BITMAP or DIBSECTION for bitmaps, LOGPEN for
// simple pens, LOGBRUSH for brushes, LOGFONTA for fonts, and a WORD entry count for palettes.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
HGDIOBJ GetStockObject(int index);

// Besides text this colours monochrome blits: going to a colour DC, 0 bits take the text colour
// and 1 bits the background colour. Blits of masks depend on both being set as expected.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetArcDirection(HDC hdc, int direction);
int GetArcDirection(HDC hdc);
// The origin is in device units and fixes where pattern and hatch tiles start. Adjacent areas need
// a common origin for their patterns to join.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC hdc, POINT* out);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC hdc, POINT* out);

// ---- Coordinates ----

int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
// Device = (logical - window origin) * viewport extent / window extent + viewport origin. With
// origins 100 and 10 and extents 200 and 400, logical 150 maps to 50 * 400 / 200 + 10 = 110.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC hdc, POINT* out);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC hdc, POINT* out);
// Takes effect in MM_ISOTROPIC and MM_ANISOTROPIC; the other mapping modes fix their own extents.
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL GetWindowExtEx(HDC hdc, SIZE* out);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL GetViewportExtEx(HDC hdc, SIZE* out);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* previous);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous);
// Converts the array in place, so keep a copy if the logical values are still needed. A RECT can
// be passed as two points.
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

// ---- Bitmaps ----

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// The rows of bits are padded to WORDs here, not to DWORDs as in a DIB.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// bits receives the address of the pixels, which belong to the bitmap: the pointer dies with
// DeleteObject and must not be freed separately.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// header sets the size of the new bitmap, while info describes the layout of bits. The result is a
// device-dependent bitmap, not a DIB section.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// info is both input and output: its header asks for a format and the colour table is filled in,
// so room for the table must follow it. With null bits it reports on the bitmap instead of copying
// rows.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
// startScan and lines let an image be sent in bands: bits holds just the band, while info
// describes the whole image. No scaling takes place.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);
// Works on the DIB section selected into hdc, so the bitmap has to be selected first.
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors);

// ---- Blits ----

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Source and destination sizes of opposite sign mirror the image on that axis.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

// ---- Colours and palettes ----

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
// Maps the selected palette to the device, so SelectPalette comes first and the palette's colours
// take effect after this call.
UINT RealizePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
COLORREF GetNearestColor(HDC hdc, COLORREF color);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);
DWORD GetSysColor(int index);
// The brush belongs to the system; callers do not delete it.
HBRUSH GetSysColorBrush(int index);

// ---- Pens and brushes ----

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
// styleCount and styles give dash and gap lengths for PS_USERSTYLE; for other styles pass 0 and
// null.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// ---- Pixels, lines and shapes ----

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
// Draws from the current position up to but not including the end point, then moves there. Joined
// lines thus touch the shared pixel once, which matters under R2_XORPEN.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count);
// Needs 3n + 1 points: a start, then two controls and an end for each curve, so 7 points make two
// curves. PolyBezierTo starts at the current position and takes 3n.
BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count);
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count);
// Outlines with the pen and fills with the brush; the right and bottom edges are excluded. A box
// from 0 to 10 covers pixels 0 to 9.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Polygon(HDC hdc, const POINT* points, int count);
// points holds the vertices end to end and counts says how many belong to each polygon. They are
// filled together, so an inner polygon can cut a hole under ALTERNATE.
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons);
// The start and end points need not lie on the ellipse: rays from its centre through them mark the
// ends. SetArcDirection decides which way round is drawn.
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL FloodFill(HDC hdc, int x, int y, COLORREF color);
BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);
// Needs no brush selected and draws no outline, unlike Rectangle; right and bottom are excluded.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);

// ---- Regions and clipping ----

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
// dst must already be a valid region, for example an empty one from CreateRectRgn, as its contents
// are replaced and no handle is created. It may be the same as a or b.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
int GetRgnBox(HRGN region, RECT* box);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
BOOL PaintRgn(HDC hdc, HRGN region);
BOOL InvertRgn(HDC hdc, HRGN region);
// The DC takes a copy, so the caller still owns the region and may delete it. Regions are in
// device units, while the rectangle calls below take logical ones. Null removes the clipping.
int SelectClipRgn(HDC hdc, HRGN region);
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
int GetClipBox(HDC hdc, RECT* box);
// 1 with a copy of the clip region, 0 when the DC has none, -1 on error.
int GetClipRgn(HDC hdc, HRGN out);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);

// ---- Scrolling ----

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);
// Moves the client pixels and invalidates the strip uncovered, which is then repainted through the
// normal paint cycle.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags);

// ---- Fonts and text ----

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

struct LOGFONTA {
    LONG lfHeight = 0;     // < 0: character (em) height; > 0: cell height; 0: the default size
    LONG lfWidth = 0;      // average character width; 0: the face's own proportions
    LONG lfEscapement = 0; // tenths of a degree, counter-clockwise
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // 32 bytes with the terminator, so a face name has at most 31 characters.
    CHAR lfFaceName[LF_FACESIZE] = {};
};
// Five 32-bit values, eight bytes and the 32-byte name: 20 + 8 + 32 = 60.
static_assert(sizeof(LOGFONTA) == 60);
using LPLOGFONTA = LOGFONTA*;

struct TEXTMETRICA {
    // Ascent plus descent. Subtracting tmInternalLeading gives the character height that a
    // negative lfHeight asks for.
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    // Extra space suggested between lines; it is not part of tmHeight, so line spacing is the sum
    // of the two.
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using LPTEXTMETRICA = TEXTMETRICA*;

struct NEWTEXTMETRICA : TEXTMETRICA {
    DWORD ntmFlags = 0;
    UINT ntmSizeEM = 0;
    UINT ntmCellHeight = 0;
    UINT ntmAvgWidth = 0;
};

struct FONTSIGNATURE {
    DWORD fsUsb[4] = {};
    DWORD fsCsb[2] = {};
};

struct NEWTEXTMETRICEXA {
    // First in the structure, so the TEXTMETRICA pointer an enumeration callback gets can be cast
    // to this type.
    NEWTEXTMETRICA ntmTm;
    FONTSIGNATURE ntmFontSig;
};

struct ENUMLOGFONTEXA {
    // First for the same reason: the callback's LOGFONTA pointer is also the address of the whole
    // structure.
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE] = {};
    BYTE elfStyle[LF_FACESIZE] = {};
    BYTE elfScript[LF_FACESIZE] = {};
};

// The font and metrics it gets are an ENUMLOGFONTEXA and a NEWTEXTMETRICEXA.
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define MAC_CHARSET 77
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define CLIP_LH_ANGLES 0x10
#define CLIP_TT_ALWAYS 0x20

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
// The low bits of lfPitchAndFamily hold the pitch and the high four bits the family, so the two
// are ORed: VARIABLE_PITCH | FF_SWISS is 0x22.
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// tmPitchAndFamily: TMPF_FIXED_PITCH set means a variable-pitch font, as Windows defines it.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

#define NTM_REGULAR 0x00000040
#define NTM_BOLD 0x00000020
#define NTM_ITALIC 0x00000001

#define FR_PRIVATE 0x10
#define FR_NOT_ENUM 0x20

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, just as TA_BASELINE (24) contains TA_BOTTOM (8). Mask out the whole
// field and compare; testing the TA_RIGHT bit alone also catches centred text.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
// 24 + 6 + 1 + 256 = 287, or 0x11F: the union of the alignment bits, as the larger values include
// the smaller ones.
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080

// DrawTextA formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Takes effect together with DT_SINGLELINE, as does DT_BOTTOM.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// Bits 8 to 15 of the format then hold the tab width, the same bits as DT_NOCLIP,
// DT_EXTERNALLEADING, DT_CALCRECT and DT_NOPREFIX, so those cannot be combined with it.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_EDITCONTROL 0x00002000
#define DT_END_ELLIPSIS 0x00008000

HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
int GetTextFaceA(HDC hdc, int size, LPSTR faceName);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);
// Calls proc for each style of the face (every face when the name is empty) in each character set it
// has (every one for DEFAULT_CHARSET); answers proc's last answer, 0 as soon as proc answers 0.
int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* font, FONTENUMPROCA proc, LPARAM data, DWORD flags);

// Font files installed for this run only: their families are matched by name until they are removed.
int AddFontResourceA(LPCSTR path);
int AddFontResourceExA(LPCSTR path, DWORD flags, PVOID reserved);
BOOL RemoveFontResourceA(LPCSTR path);
// Pass the same path and flags as when the font was added, since they identify the installation to
// undo.
BOOL RemoveFontResourceExA(LPCSTR path, DWORD flags, PVOID reserved);

UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
// Spreads breakExtra over breakCount break characters in later text output. Reset with 0, 0 after
// the line, or following text is stretched too.
BOOL SetTextJustification(HDC hdc, int breakExtra, int breakCount);

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size);
BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int count, SIZE* size);
// fit (when given) counts the characters that end within maxExtent; widths[i] (when given) is the extent
// of the first i + 1 characters, for every character.
BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT widths,
                           SIZE* size);
// last is included, so widths needs last - first + 1 entries: 32 to 126 needs 95.
BOOL GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths);

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);
// dx gives the advance from each character to the next, one entry per character, replacing the
// font's own widths. With ETO_OPAQUE the rectangle is filled first, and a count of 0 makes that a
// plain fill.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
// Writes text into a rectangle in lines (a USER service on Windows, drawn here with this GDI); answers the
// height of the text, and with DT_CALCRECT only measures, widening or narrowing rect to the text.
int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format);

// ---- Metafiles ----

// Windows metafile records are WORD-aligned in the file; the players hand out aligned copies.
struct METARECORD {
    DWORD rdSize = 0; // in WORDs, the six header bytes included
    // For records of fixed size the high byte is the number of parameter WORDs: META_LINETO 0x0213
    // has 2, which with the three header WORDs makes rdSize 5.
    WORD rdFunction = 0;
    // Parameters are stored in reverse order of the call, so a META_LINETO record has y in
    // rdParm[0] and x in rdParm[1].
    WORD rdParm[1] = {};
};
using LPMETARECORD = METARECORD*;

#pragma pack(push, 2)
struct METAHEADER {
    WORD mtType = 0;       // 1 in memory, 2 on disk
    WORD mtHeaderSize = 0; // in WORDs: 9
    WORD mtVersion = 0;
    // At offset 6 thanks to the packing; natural alignment would move it to 8 and break the
    // 18-byte layout.
    DWORD mtSize = 0; // in WORDs, the header included
    // The number of slots the player's handle table needs. Create records fill the lowest free
    // slot, and later records refer to objects by that index.
    WORD mtNoObjects = 0;
    DWORD mtMaxRecord = 0;
    WORD mtNoParameters = 0;
};
#pragma pack(pop)
static_assert(sizeof(METAHEADER) == 18);

struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};
using LPHANDLETABLE = HANDLETABLE*;

struct ENHMETARECORD {
    DWORD iType = 0;
    // Adding it to the record's address gives the next one, so a walk has to reject sizes below 8
    // or past the end of the data.
    DWORD nSize = 0; // in bytes, a multiple of 4
    DWORD dParm[1] = {};
};

struct SIZEL {
    LONG cx = 0;
    LONG cy = 0;
};
using RECTL = RECT;
using POINTL = POINT;

struct ENHMETAHEADER {
    DWORD iType = 0;
    // Headers of 88 and 100 bytes also exist, so check this size before reading the later fields.
    DWORD nSize = 0;
    RECTL rclBounds;    // device units of the reference device, inclusive
    // Gives the picture's physical size: 2540 units to the inch.
    RECTL rclFrame;     // 0.01 mm, inclusive
    DWORD dSignature = 0; // ENHMETA_SIGNATURE
    DWORD nVersion = 0;
    DWORD nBytes = 0;
    DWORD nRecords = 0;
    // Counts slot 0, which stands for the metafile itself; created objects start at index 1.
    WORD nHandles = 0;
    WORD sReserved = 0;
    DWORD nDescription = 0;
    DWORD offDescription = 0;
    DWORD nPalEntries = 0;
    SIZEL szlDevice;      // reference device, pixels
    SIZEL szlMillimeters; // reference device, millimetres
    DWORD cbPixelFormat = 0;
    DWORD offPixelFormat = 0;
    DWORD bOpenGL = 0;
    SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);

struct XFORM {
    // Maps x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. The defaults are the
    // identity.
    FLOAT eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// The brush of a metafile record: the hatch is 32-bit whatever the pointer size.
struct LOGBRUSH32 {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    // LOGBRUSH widens with the pointer size, so a brush record must be copied field by field and
    // not cast to it.
    ULONG lbHatch = 0;
};

struct EMR {
    DWORD iType = 0;
    DWORD nSize = 0;
};
struct EMRSELECTOBJECT {
    EMR emr;
    // An index into the handle table, or a stock object when the top bit is set: 0x80000007 is
    // BLACK_PEN.
    DWORD ihObject = 0;
};
struct EMRCREATEPEN {
    EMR emr;
    DWORD ihPen = 0;
    LOGPEN lopn;
};
struct EMRCREATEBRUSHINDIRECT {
    EMR emr;
    DWORD ihBrush = 0;
    LOGBRUSH32 lb;
};
struct EMRSETCOLOR {
    EMR emr;
    COLORREF crColor = 0;
};
using EMRSETBKCOLOR = EMRSETCOLOR;
using EMRSETTEXTCOLOR = EMRSETCOLOR;

// A record hook answers non-zero to go on with the next record.
using MFENUMPROC = int (*)(HDC hdc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);
using ENHMFENUMPROC = int (*)(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects,
                              LPARAM data);

#define ENHMETA_SIGNATURE 0x464D4520u
#define ENHMETA_STOCK_OBJECT 0x80000000u
#define PLACEABLE_METAFILE_KEY 0x9AC6CDD7u
// Key 4 bytes, handle 2, box 8, units per inch 2, reserved 4 and checksum 2: 22 in all. A C++
// structure would need packing to match it.
#define PLACEABLE_METAFILE_HEADER_SIZE 22u

#define MWT_IDENTITY 1
// The record's matrix is applied before the current one; MWT_RIGHTMULTIPLY applies it after. The
// results differ once scaling and translation are mixed.
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3
#define MWT_SET 4

#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_DIBPATTERN8X8 8
#define BS_MONOPATTERN 9
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8

// Windows metafile record functions.
#define META_EOF 0x0000
#define META_SAVEDC 0x001E
#define META_REALIZEPALETTE 0x0035
#define META_SETPALENTRIES 0x0037
#define META_CREATEPALETTE 0x00F7
#define META_SETBKMODE 0x0102
#define META_SETMAPMODE 0x0103
#define META_SETROP2 0x0104
#define META_SETRELABS 0x0105
#define META_SETPOLYFILLMODE 0x0106
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETTEXTCHAREXTRA 0x0108
#define META_RESTOREDC 0x0127
#define META_INVERTREGION 0x012A
#define META_PAINTREGION 0x012B
#define META_SELECTCLIPREGION 0x012C
#define META_SELECTOBJECT 0x012D
#define META_SETTEXTALIGN 0x012E
#define META_RESIZEPALETTE 0x0139
#define META_DIBCREATEPATTERNBRUSH 0x0142
#define META_SETLAYOUT 0x0149
#define META_DELETEOBJECT 0x01F0
#define META_CREATEPATTERNBRUSH 0x01F9
#define META_SETBKCOLOR 0x0201
#define META_SETTEXTCOLOR 0x0209
#define META_SETTEXTJUSTIFICATION 0x020A
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_SETVIEWPORTORG 0x020D
#define META_SETVIEWPORTEXT 0x020E
#define META_OFFSETWINDOWORG 0x020F
#define META_OFFSETVIEWPORTORG 0x0211
#define META_LINETO 0x0213
#define META_MOVETO 0x0214
#define META_OFFSETCLIPRGN 0x0220
#define META_FILLREGION 0x0228
#define META_SETMAPPERFLAGS 0x0231
#define META_SELECTPALETTE 0x0234
#define META_CREATEPENINDIRECT 0x02FA
#define META_CREATEFONTINDIRECT 0x02FB
#define META_CREATEBRUSHINDIRECT 0x02FC
#define META_POLYGON 0x0324
#define META_POLYLINE 0x0325
#define META_SCALEWINDOWEXT 0x0410
#define META_SCALEVIEWPORTEXT 0x0412
#define META_EXCLUDECLIPRECT 0x0415
#define META_INTERSECTCLIPRECT 0x0416
#define META_ELLIPSE 0x0418
#define META_FLOODFILL 0x0419
#define META_RECTANGLE 0x041B
#define META_SETPIXEL 0x041F
#define META_FRAMEREGION 0x0429
#define META_ANIMATEPALETTE 0x0436
#define META_TEXTOUT 0x0521
#define META_POLYPOLYGON 0x0538
#define META_EXTFLOODFILL 0x0548
#define META_ROUNDRECT 0x061C
#define META_PATBLT 0x061D
#define META_ESCAPE 0x0626
#define META_CREATEREGION 0x06FF
#define META_ARC 0x0817
#define META_PIE 0x081A
#define META_CHORD 0x0830
#define META_BITBLT 0x0922
#define META_DIBBITBLT 0x0940
#define META_EXTTEXTOUT 0x0A32
#define META_STRETCHBLT 0x0B23
#define META_DIBSTRETCHBLT 0x0B41
#define META_SETDIBTODEV 0x0D33
#define META_STRETCHDIB 0x0F43

// Enhanced metafile record types.
#define EMR_HEADER 1
#define EMR_POLYBEZIER 2
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_POLYBEZIERTO 5
#define EMR_POLYLINETO 6
#define EMR_POLYPOLYLINE 7
#define EMR_POLYPOLYGON 8
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_SETBRUSHORGEX 13
#define EMR_EOF 14
#define EMR_SETPIXELV 15
#define EMR_SETMAPPERFLAGS 16
#define EMR_SETMAPMODE 17
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETROP2 20
#define EMR_SETSTRETCHBLTMODE 21
#define EMR_SETTEXTALIGN 22
#define EMR_SETCOLORADJUSTMENT 23
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_OFFSETCLIPRGN 26
#define EMR_MOVETOEX 27
#define EMR_SETMETARGN 28
#define EMR_EXCLUDECLIPRECT 29
#define EMR_INTERSECTCLIPRECT 30
#define EMR_SCALEVIEWPORTEXTEX 31
#define EMR_SCALEWINDOWEXTEX 32
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SETWORLDTRANSFORM 35
#define EMR_MODIFYWORLDTRANSFORM 36
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ANGLEARC 41
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_ROUNDRECT 44
#define EMR_ARC 45
#define EMR_CHORD 46
#define EMR_PIE 47
#define EMR_SELECTPALETTE 48
#define EMR_CREATEPALETTE 49
#define EMR_SETPALETTEENTRIES 50
#define EMR_RESIZEPALETTE 51
#define EMR_REALIZEPALETTE 52
#define EMR_EXTFLOODFILL 53
#define EMR_LINETO 54
#define EMR_ARCTO 55
#define EMR_POLYDRAW 56
#define EMR_SETARCDIRECTION 57
#define EMR_SETMITERLIMIT 58
#define EMR_BEGINPATH 59
#define EMR_ENDPATH 60
#define EMR_CLOSEFIGURE 61
#define EMR_FILLPATH 62
#define EMR_STROKEANDFILLPATH 63
#define EMR_STROKEPATH 64
#define EMR_FLATTENPATH 65
#define EMR_WIDENPATH 66
#define EMR_SELECTCLIPPATH 67
#define EMR_ABORTPATH 68
// The numbering skips 69, so a table indexed by record type needs a gap there.
#define EMR_GDICOMMENT 70
#define EMR_FILLRGN 71
#define EMR_FRAMERGN 72
#define EMR_INVERTRGN 73
#define EMR_PAINTRGN 74
#define EMR_EXTSELECTCLIPRGN 75
#define EMR_BITBLT 76
#define EMR_STRETCHBLT 77
#define EMR_MASKBLT 78
#define EMR_PLGBLT 79
#define EMR_SETDIBITSTODEVICE 80
#define EMR_STRETCHDIBITS 81
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTA 83
#define EMR_EXTTEXTOUTW 84
// Types 85 to 91 repeat types 2 to 8 with 16-bit point coordinates: subtracting 83 gives the
// 32-bit form, so 86 becomes EMR_POLYGON (3).
#define EMR_POLYBEZIER16 85
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
#define EMR_POLYBEZIERTO16 88
#define EMR_POLYLINETO16 89
#define EMR_POLYPOLYLINE16 90
#define EMR_POLYPOLYGON16 91
#define EMR_POLYDRAW16 92
#define EMR_CREATEMONOBRUSH 93
#define EMR_CREATEDIBPATTERNBRUSHPT 94
#define EMR_EXTCREATEPEN 95

// Windows metafiles: the bytes start with the METAHEADER (a placeable header already taken off).
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// Copies at most size bytes; without a buffer answers the metafile's size.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data);
BOOL DeleteMetaFile(HMETAFILE metafile);
// Plays the records onto the DC as its own drawing calls; the DC's state is put back afterwards.
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile);
BOOL EnumMetaFile(HDC hdc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data);
// objects is the number of slots in table. Create records write their new handles there, so the
// same table must be passed for the whole run of records.
BOOL PlayMetaFileRecord(HDC hdc, HANDLETABLE* table, METARECORD* record, UINT objects);
// True when data starts with a placeable header (key PLACEABLE_METAFILE_KEY); bounds gets its box as stored
// (signed 16-bit logical units). The METAHEADER follows PLACEABLE_METAFILE_HEADER_SIZE bytes in.
BOOL GetPlaceableMetaFileBounds(const void* data, UINT size, RECT* bounds);
// A DC whose drawing calls are written into a memory metafile (the file name must be null).
HDC CreateMetaFileA(LPCSTR file);
// Ends the recording and its DC, and hands back the metafile, which the caller later frees with
// DeleteMetaFile.
HMETAFILE CloseMetaFile(HDC hdc);

// Enhanced metafiles.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data);
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// rect (logical units of the DC) receives the header's frame; null plays at the recorded size.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect);
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE metafile, ENHMFENUMPROC proc, LPVOID data, const RECT* rect);
// Called from an enumeration callback to play the record unchanged; a callback that leaves it out
// drops that record from the picture.
BOOL PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, UINT objects);
