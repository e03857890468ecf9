// The one drawing interface: a main DC and an optional 1-bit mask DC that records, in white, every pixel
// drawn; drawing coordinates, locked pixel access, transparent and translucent copies, shadows and tints.
#pragma once

#include "foundation/QRVRect.h"
#include "platform/WinGdi.h"

#include <cstdint>
#include <vector>

class QRVBitmapBackend;

class QRVGraphicsContext {
public:
    // Drawing failures reported to the application.
    enum ErrorCode : int32_t {
        kErrorPen = 3,
        kErrorBrush = 4,
        kErrorClipRegion = 5,
        kErrorNoPalette = 6,
        kErrorRestoreDC = 7,
        kErrorBitmap = 9,
        kErrorMemoryDC = 10,
        kErrorBitBlt = 11,
        kErrorStretchBlt = 12,
        kErrorSelectObject = 14,
        kErrorStretchDIBits = 15,
        kErrorFont = 16,
    };
    static constexpr int32_t kSolidLevel = 256;

    // The main DC may be null (a context that draws only coverage); the context never owns its DCs.
    explicit QRVGraphicsContext(HDC mainDC, QRVBitmapBackend* backend = nullptr);
    ~QRVGraphicsContext();
    QRVGraphicsContext(const QRVGraphicsContext&) = delete;
    QRVGraphicsContext& operator=(const QRVGraphicsContext&) = delete;

    void SetMaskDC(HDC maskDC);
    HDC GetMainDC() const { return m_MainDC; }
    HDC GetMaskDC() const { return m_MaskDC; }
    QRVBitmapBackend* GetBackend() const { return m_Backend; }
    void SetOrigin(int32_t x, int32_t y);
    POINT GetOrigin() const { return m_Origin; }
    // BITSPIXEL from the backend when there is one; everything else from the main DC.
    int GetDeviceCaps(int index) const;

    // ---- Pens and brushes: the colour in the main DC, white in the mask DC ----
    void SetSolidPen(COLORREF colour);
    void SetSolidPenRGB(uint8_t red, uint8_t green, uint8_t blue) { SetSolidPen(RGB(red, green, blue)); }
    void SetPen(int width, COLORREF colour, int style);
    void SetSolidBrush(COLORREF colour);
    void SetSolidBrushRGB(uint8_t red, uint8_t green, uint8_t blue) { SetSolidBrush(RGB(red, green, blue)); }
    void SetNullBrush();
    // The mask DC only: white (covered) or black (uncovered).
    void SetMaskPen(bool white, int width, int style);
    void SetMaskBrush(bool white);

    // ---- Shapes, in both DCs ----
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawRectangle(const QRVRect& rect);
    void DrawRoundRect(const QRVRect& rect, int32_t cornerWidth, int32_t cornerHeight);
    void DrawEllipse(const QRVRect& rect);
    // The points are shifted in place for the call and shifted back.
    void DrawPolyline(POINT* points, int count);
    void DrawPolyBezier(POINT* points, int count);
    void DrawPolygon(POINT* points, int count);
    void FloodFill(int32_t x, int32_t y, COLORREF colour);

    // ---- Text: the main DC measures ----
    void SetTextColor(COLORREF colour);
    void SetBkMode(int mode);
    void TextOut(int32_t x, int32_t y, const char* text, int length);
    void SetTextJustification(int breakExtra, int breakCount);
    bool GetTextMetrics(TEXTMETRICA& metrics) const;
    SIZE GetTextExtent(const char* text, int length) const;
    SIZE GetTextExtentEx(const char* text, int length, int maxExtent, int* fit, int* widths) const;
    void CreateFont(const LOGFONTA& font);
    void SelectFont(HFONT font);
    void DeleteFont();

    // ---- Clipping, in drawing coordinates ----
    // (0, 0, -1, -1) without a clip.
    QRVRect GetClipRect() const;
    // The unset rectangle removes the clip; otherwise the clip becomes the rect within the current clip.
    void SetClipRect(const QRVRect& rect);
    void RemoveClip();

    // ---- Palette of the main DC ----
    void SelectPalette(HPALETTE palette);
    void ReleasePalette();
    void RealizePalette();

    // ---- Coverage ----
    void MarkMaskRect(const QRVRect& rect);
    void ClearMaskRect(const QRVRect& rect);
    void SetMaskPixel(int32_t x, int32_t y);
    void ClearMaskPixel(int32_t x, int32_t y);
    // This mask into the target's mask; nothing unless both have masks.
    void BlitMask(QRVGraphicsContext& target, const QRVRect& source, const QRVRect& dest, DWORD rop);

    // ---- Copies ----
    void PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, DWORD rop);
    void StretchDIBits(const QRVRect& dest, int32_t sourceX, int32_t sourceY, int32_t sourceRight,
                       int32_t sourceBottom, const BITMAPINFOHEADER* header, const void* bits, UINT usage,
                       DWORD rop);
    // The image where its 1-bit mask (white: opaque) is set; the mask context gains the mask.
    void DrawMaskedDIB(const QRVRect& dest, const QRVRect& source, const BITMAPINFOHEADER* imageHeader,
                       const BITMAPINFOHEADER* maskHeader, const void* imageBits, const void* maskBits);
    // This context's pixels into the target: opaque, through this context's mask and the second mask's
    // (when given), or reduced to the application palette.
    void Blit(QRVGraphicsContext& target, QRVGraphicsContext* secondMask, const QRVRect& source,
              const QRVRect& dest);
    // Level 0 keeps the target, 256 gives the source.
    void BlendBlit(QRVGraphicsContext& target, QRVGraphicsContext* secondMask, const QRVRect& source,
                   const QRVRect& dest, int32_t level);
    // This context's mask shape (or the rectangle without a mask), moved by (dx, dy), darkened into the
    // target within the clip; level 256 is solid, higher levels count as 256.
    void DrawShadow(QRVGraphicsContext& target, QRVGraphicsContext* secondMask, const QRVRect& clip,
                    const QRVRect& source, int32_t dx, int32_t dy, COLORREF colour, int32_t level);
    // A shadow is drawn only between rectangles of the same size: this does nothing.
    void DrawShadowStretched(QRVGraphicsContext& target, QRVGraphicsContext* secondMask, const QRVRect& clip,
                             const QRVRect& source, const QRVRect& dest, int32_t dx, int32_t dy,
                             COLORREF colour, int32_t level);
    // 24 bits: levels 0 to 255 with target weight 255 - level; 8 bits through the palette.
    void TintRect(const QRVRect& rect, COLORREF colour, int32_t level);

    // ---- Metafiles ----
    void SetColorKey(COLORREF key);
    bool HasColorKey() const { return m_KeySet; }
    COLORREF GetColorKey() const { return m_Key; }
    bool IsMaskPass() const { return m_MaskPass; }
    // With a rect the main picture honours the colour key and the mask pass draws every covered pixel
    // white; without one both DCs play the metafile as it is.
    void PlayEnhMetaFile(HENHMETAFILE metafile, const QRVRect* rect);
    void PlayMetaFile(HMETAFILE metafile, const QRVRect* rect);

    // ---- Pixel access ----
    // Each lock is undone by one UnlockBits, the latest first. The rect may come back larger from a
    // backend; the bits start at the rect answered. Null bits and header when nothing was locked.
    void LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header, QRVRect& rect);
    void LockMaskBits(uint8_t** maskBits, BITMAPINFOHEADER** maskHeader, QRVRect& rect);
    void UnlockBits(bool writeBack);

private:
    struct LockCopy;
    template <class Draw> void InBothDCs(Draw draw) const;
    QRVRect ToDevice(const QRVRect& rect) const;
    void RestorePens();
    void RestoreBrushes();
    void SelectInto(HDC dc, HGDIOBJ object, HGDIOBJ& previous, int32_t code);
    void ReplaceFont(HFONT font, bool owned);
    void FillMask(const QRVRect& rect, int stockBrush);
    void ShiftPoints(POINT* points, int count, int32_t sign) const;
    void BlitTransparent(QRVGraphicsContext& target, QRVGraphicsContext* secondMask, const QRVRect& source,
                         const QRVRect& dest);
    bool ReduceColoursInto(QRVGraphicsContext& target, const QRVRect& source, const QRVRect& dest);
    void DrawSolidShadow(QRVGraphicsContext& target, const QRVRect& source, const QRVRect& shadow,
                         COLORREF colour);
    void TintShadowShape(QRVGraphicsContext& target, QRVGraphicsContext* secondMask, const QRVRect& clip,
                         const QRVRect& source, int32_t dx, int32_t dy, COLORREF colour, int32_t level);
    void LockCopies(LockCopy& copy, const QRVRect& device, bool image, bool mask);
    void ReleaseLockCopy(LockCopy& copy, bool writeBack);
    template <class Plain, class Filtered>
    void PlayKeyed(const QRVRect* rect, bool setMapping, Plain plain, Filtered filtered);

    HDC m_MainDC;
    HDC m_MaskDC;
    HGDIOBJ m_PreviousPenMain, m_PreviousPenMask;
    HGDIOBJ m_PreviousBrushMain, m_PreviousBrushMask;
    HGDIOBJ m_PreviousFontMain, m_PreviousFontMask;
    HPALETTE m_PreviousPalette;
    HPEN m_PenMain, m_PenMask;
    HBRUSH m_BrushMain, m_BrushMask;
    HRGN m_ClipRegion;
    HPALETTE m_Palette;
    HFONT m_Font;
    bool m_FontOwned = false;
    POINT m_Origin{0, 0};
    QRVBitmapBackend* m_Backend;
    bool m_KeySet = false;
    COLORREF m_Key = 0;
    bool m_MaskPass = false;
    std::vector<LockCopy> m_Locks;
};
