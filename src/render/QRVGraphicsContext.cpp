/*
 * Shapes, text and copies go in colour to m_MainDC and as white coverage on black to m_MaskDC;
 * either DC may be null. Coordinates arrive in drawing space and lose m_Origin on the way to GDI.
 * Copies between contexts read the source's coverage as transparency, with raster operations or,
 * for blends and tints, on locked pixels. Locks stack up, so each LockBits or LockMaskBits needs
 * its UnlockBits, newest first. Own pens, brushes and fonts replace foreign ones, which are
 * remembered and selected again before the own ones are deleted, at the latest in the destructor.
 */
#include "render/QRVGraphicsContext.h"

#include "render/QRVBitmapBackend.h"
#include "render/QRVClipSaver.h"
#include "render/QRVDIB.h"
#include "render/QRVDitherConverter.h"
#include "render/QRVMetaFileFilter.h"
#include "render/QRVOffscreenBitmap.h"
#include "render/QRVPalette.h"
#include "render/QRVPixelBlend.h"
#include "render/QRVRenderServices.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

void Check(bool ok, int32_t code) {
    if (!ok)
        QRVReportDrawingError(code);
}

bool SameSize(const QRVRect& a, const QRVRect& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// BitBlt between equal sizes, StretchBlt otherwise.
bool CopyArea(HDC target, const QRVRect& dest, HDC source, const QRVRect& from, DWORD rop) {
    if (SameSize(from, dest))
        return BitBlt(target, dest.left, dest.top, dest.GetWidth(), dest.GetHeight(), source, from.left,
                      from.top, rop);
    return StretchBlt(target, dest.left, dest.top, dest.GetWidth(), dest.GetHeight(), source, from.left,
                      from.top, from.GetWidth(), from.GetHeight(), rop);
}

// Pixels locked from a context, placed in drawing coordinates.
struct KLockedArea {
    // Null until a lock fills them in. The mask may stay null after a good lock, when the context
    // has no coverage; CoverRow then takes every pixel as covered.
    uint8_t* bits = nullptr;
    uint8_t* mask = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    QRVRect rect;
    BITMAPINFOHEADER maskGeometry;

    // Mask rows match the picture's in number and order but have their own stride, so RowAddress
    // needs a header that says 1 bit. For a width of 10, a 24-bit DIB row takes 32 bytes and its
    // mask row 4.
    void DeriveMaskGeometry() {
        if (!header)
            return;
        maskGeometry = *header;
        maskGeometry.biBitCount = 1;
    }
    int BitCount() const { return header ? header->biBitCount : 0; }
    // The rect answered, within the bitmap the header describes.
    QRVRect Bounds() const {
        // A failed lock counts as an area without pixels, so a region narrowed by it has nothing
        // left to touch.
        if (!header)
            return QRVRect(0, 0, 0, 0);
        return QRVRect(rect.left, rect.top, rect.left + std::min(rect.GetWidth(), header->biWidth),
                       rect.top + std::min(rect.GetHeight(), QRVDIB::AbsHeight(*header)));
    }
    // The position is in drawing coordinates and must lie within Bounds(), as nothing is checked
    // here. With rect.left = 100 at 24 bits, x = 105 is 5 pixels, or 15 bytes, into the row.
    uint8_t* Pixels(int32_t x, int32_t y) const {
        return QRVDIB::RowAddress(*header, bits, y - rect.top) +
               size_t(x - rect.left) * header->biBitCount / 8;
    }
    bool MaskBit(int32_t x, int32_t y) const {
        const uint8_t* row = QRVDIB::RowAddress(maskGeometry, mask, y - rect.top);
        const int32_t c = x - rect.left;
        // The leftmost pixel is the highest bit of its byte: column 10 is in byte 10 >> 3 = 1, at
        // shift 7 - (10 & 7) = 5.
        return (row[c >> 3] >> (7 - (c & 7))) & 1;
    }
};

// The rect is handed over by reference because the lock may change it; addressing then counts from
// the rect that came back and not from the one asked for.
KLockedArea LockImage(QRVGraphicsContext& context, const QRVRect& rect) {
    KLockedArea area;
    area.rect = rect;
    context.LockBits(&area.bits, &area.mask, &area.header, area.rect);
    area.DeriveMaskGeometry();
    return area;
}

// Locks the coverage alone: bits stays null, and header describes the mask instead of the picture.
KLockedArea LockMask(QRVGraphicsContext& context, const QRVRect& rect) {
    KLockedArea area;
    area.rect = rect;
    context.LockMaskBits(&area.mask, &area.header, area.rect);
    area.DeriveMaskGeometry();
    return area;
}

// Narrows region to where the area's pixels (moved by dx, dy) exist.
bool WithinArea(QRVRect& region, const KLockedArea& area, int32_t dx, int32_t dy) {
    // For a source at x = 10 copied to x = 100, dx is 90, and source pixels from 10 to 40 limit
    // the target region to 100 to 130. The answer tells whether anything is left to work on.
    return region.SetIntersection(region, area.Bounds().GetTranslated(dx, dy));
}

// Locked bits of a bitmap backend are written directly, past the clip GDI would apply: the region keeps
// to the context's clip, when it has one.
bool WithinClip(QRVRect& region, const QRVGraphicsContext& context) {
    const QRVRect clip = context.GetClipRect();
    // A right edge of -1 is how GetClipRect says that no clip is set; the region then stays as it
    // is.
    return clip.right == -1 || region.SetIntersection(region, clip);
}

// Cover of the pixels of one row: both masks (where given) set at the source positions.
void CoverRow(uint8_t* cover, int32_t count, int32_t sourceX, int32_t sourceY, const KLockedArea& first,
              const KLockedArea* second) {
    // A missing mask counts as set everywhere; with two masks a pixel is covered only where both
    // hold a 1. Both are read at the same source position, so both must have been locked for the
    // source rectangle.
    for (int32_t i = 0; i < count; ++i) {
        const bool a = !first.mask || first.MaskBit(sourceX + i, sourceY);
        const bool b = !second || !second->mask || second->MaskBit(sourceX + i, sourceY);
        cover[i] = uint8_t(a && b);
    }
}

// When this is false, callers pass a null cover, which stands for a fully covered row, and save
// themselves CoverRow.
bool HasMaskBits(const KLockedArea& source, const KLockedArea* second) {
    return source.mask || (second && second->mask);
}

// One target row of a blend; on the MMX path the very last pixel of the copy takes the plain formula.
void BlendRow(const uint8_t* source, uint8_t* target, const uint8_t* cover, int32_t count, int32_t level,
              int bitCount, bool mmx, bool lastRow, QRVPalette* palette) {
    // 8-bit pixels are palette indexes and cannot be mixed as numbers, so the palette goes along
    // to find the blended colour.
    if (bitCount == 8) {
        QRVPixelBlend::ForEachCoveredRun(cover, count, [&](int32_t first, int32_t n) {
            QRVPixelBlend::BlendRun8(source + first, target + first, n, level, *palette);
        });
        return;
    }
    // With count = 10 on the last row, pixels 0 to 8 go through the MMX runs and pixel 9, at byte
    // 27, follows alone with the flag off. The other rows go through in full.
    const int32_t mmxCount = mmx && lastRow ? count - 1 : count;
    QRVPixelBlend::ForEachCoveredRun(cover, mmxCount, [&](int32_t first, int32_t n) {
        QRVPixelBlend::BlendRun24(source + 3 * first, target + 3 * first, n, level, mmx);
    });
    if (mmxCount < count && count > 0 && (!cover || cover[count - 1]))
        QRVPixelBlend::BlendRun24(source + 3 * (count - 1), target + 3 * (count - 1), 1, level, false);
}

} // namespace

// One lock of a context without a backend: DIB section copies of a device area, with what is
// needed to take them apart again. emplace_back() value-initialises the entry, so handles that
// were never made are null and ReleaseLockCopy can skip them.
struct QRVGraphicsContext::LockCopy {
    HBITMAP image;
    HDC imageDC;
    HGDIOBJ imagePrevious;
    HPALETTE imagePalette;
    HBITMAP mask;
    HDC maskDC;
    HGDIOBJ maskPrevious;
    // Each holds a header and its colour table. The header pointer given to the caller points into
    // these buffers and is valid only until the unlock.
    std::vector<uint8_t> imageInfo;
    std::vector<uint8_t> maskInfo;
    uint8_t* imageBits = nullptr;
    uint8_t* maskBits = nullptr;
    QRVRect device;
};

// ---- Construction and state ----

QRVGraphicsContext::QRVGraphicsContext(HDC mainDC, QRVBitmapBackend* backend)
    : m_MainDC(mainDC), m_Backend(backend) {
    // GDI's default mode combines the lines it drops when shrinking; COLORONCOLOR just leaves them
    // out. A reduced picture so keeps colours of its source and stays in step with its reduced
    // mask.
    if (m_MainDC)
        SetStretchBltMode(m_MainDC, COLORONCOLOR);
}

QRVGraphicsContext::~QRVGraphicsContext() {
    // Locks still open are dropped without writing back. Everything after this puts the DCs back
    // as they were and deletes the context's own objects, but not the DCs themselves.
    while (!m_Locks.empty()) {
        ReleaseLockCopy(m_Locks.back(), false);
        m_Locks.pop_back();
    }
    RestorePens();
    RestoreBrushes();
    RemoveClip();
    ReleasePalette();
    ReplaceFont(HFONT(), false);
}

// Comes before pens, brushes, font and clip are set: the new DC gets none of those already
// selected into the main one.
void QRVGraphicsContext::SetMaskDC(HDC maskDC) {
    m_MaskDC = maskDC;
    if (m_MaskDC)
        SetStretchBltMode(m_MaskDC, COLORONCOLOR);
}

void QRVGraphicsContext::SetOrigin(int32_t x, int32_t y) {
    m_Origin = POINT{x, y};
}

int QRVGraphicsContext::GetDeviceCaps(int index) const {
    // The backend's depth takes precedence over what the DC reports. Other indexes go to the main
    // DC, and without one the answer is 0.
    if (index == BITSPIXEL && m_Backend)
        return m_Backend->GetDepth();
    return m_MainDC ? ::GetDeviceCaps(m_MainDC, index) : 0;
}

// Each DC has its own current position, text settings and clip, so changes of state have to pass
// through here as much as the drawing itself.
template <class Draw> void QRVGraphicsContext::InBothDCs(Draw draw) const {
    if (m_MainDC)
        draw(m_MainDC);
    if (m_MaskDC)
        draw(m_MaskDC);
}

// With the origin at (100, 50), a rectangle from (120, 60) to (140, 90) becomes (20, 10) to (40,
// 40); its size stays the same.
QRVRect QRVGraphicsContext::ToDevice(const QRVRect& rect) const {
    return rect.GetTranslated(-m_Origin.x, -m_Origin.y);
}

// Sign 1 turns drawing into device coordinates and -1 turns them back, both in the caller's own
// array. The points must therefore be writable; they hold shifted values while GDI draws and their
// old ones afterwards.
void QRVGraphicsContext::ShiftPoints(POINT* points, int count, int32_t sign) const {
    for (int i = 0; i < count; ++i) {
        points[i].x -= sign * m_Origin.x;
        points[i].y -= sign * m_Origin.y;
    }
}

// ---- Pens and brushes ----

void QRVGraphicsContext::SelectInto(HDC dc, HGDIOBJ object, HGDIOBJ& previous, int32_t code) {
    // A null answer means that the DC kept what it had, so previous is left alone and a later
    // restore still selects the right object.
    const HGDIOBJ old = SelectObject(dc, object);
    if (!old) {
        QRVReportDrawingError(code);
        return;
    }
    // The object the DC had before the context's first own one is what the context puts back.
    if (!previous)
        previous = old;
}

// The foreign pens are selected before the own ones are deleted, because GDI does not delete a pen
// that a DC still uses. With all handles cleared at the end, a second call does nothing.
void QRVGraphicsContext::RestorePens() {
    if (m_MainDC && m_PreviousPenMain)
        SelectObject(m_MainDC, m_PreviousPenMain);
    if (m_MaskDC && m_PreviousPenMask)
        SelectObject(m_MaskDC, m_PreviousPenMask);
    m_PreviousPenMain = m_PreviousPenMask = HGDIOBJ();
    if (m_PenMain)
        DeleteObject(m_PenMain);
    if (m_PenMask)
        DeleteObject(m_PenMask);
    m_PenMain = m_PenMask = HPEN();
}

// Works like RestorePens. Stock brushes are not stored in m_BrushMain or m_BrushMask, so only
// brushes made by this context are deleted.
void QRVGraphicsContext::RestoreBrushes() {
    if (m_MainDC && m_PreviousBrushMain)
        SelectObject(m_MainDC, m_PreviousBrushMain);
    if (m_MaskDC && m_PreviousBrushMask)
        SelectObject(m_MaskDC, m_PreviousBrushMask);
    m_PreviousBrushMain = m_PreviousBrushMask = HGDIOBJ();
    if (m_BrushMain)
        DeleteObject(m_BrushMain);
    if (m_BrushMask)
        DeleteObject(m_BrushMask);
    m_BrushMain = m_BrushMask = HBRUSH();
}

void QRVGraphicsContext::SetSolidPen(COLORREF colour) {
    // Going back to the foreign pens first frees the old own pen for deletion and lets SelectInto
    // note the DC's original pen anew.
    RestorePens();
    if (m_MainDC) {
        m_PenMain = CreatePen(PS_SOLID, 1, colour);
        Check(bool(m_PenMain), kErrorPen);
        if (m_PenMain)
            SelectInto(m_MainDC, m_PenMain, m_PreviousPenMain, kErrorSelectObject);
    }
    // The stock pen is solid and 1 wide like the one made above, so the same pixels become
    // covered. m_PenMask stays null for it, which keeps RestorePens from deleting it.
    if (m_MaskDC)
        SelectInto(m_MaskDC, GetStockObject(WHITE_PEN), m_PreviousPenMask, kErrorSelectObject);
}

void QRVGraphicsContext::SetPen(int width, COLORREF colour, int style) {
    RestorePens();
    if (m_MainDC) {
        m_PenMain = CreatePen(style, width, colour);
        Check(bool(m_PenMain), kErrorPen);
        if (m_PenMain)
            SelectInto(m_MainDC, m_PenMain, m_PreviousPenMain, kErrorSelectObject);
    }
    if (m_MaskDC) {
        // Width and style are repeated in white, so that the outline is as wide in the coverage as
        // in the picture.
        m_PenMask = CreatePen(style, width, kWhite);
        Check(bool(m_PenMask), kErrorPen);
        if (m_PenMask)
            SelectInto(m_MaskDC, m_PenMask, m_PreviousPenMask, kErrorPen);
    }
}

void QRVGraphicsContext::SetSolidBrush(COLORREF colour) {
    RestoreBrushes();
    if (m_MainDC) {
        m_BrushMain = CreateSolidBrush(colour);
        Check(bool(m_BrushMain), kErrorBrush);
        if (m_BrushMain)
            SelectInto(m_MainDC, m_BrushMain, m_PreviousBrushMain, kErrorSelectObject);
    }
    // The inside counts as covered whatever its colour, so a black fill is opaque too.
    if (m_MaskDC)
        SelectInto(m_MaskDC, GetStockObject(WHITE_BRUSH), m_PreviousBrushMask, kErrorSelectObject);
    InBothDCs([&](HDC dc) { SetBrushOrgEx(dc, m_Origin.x, m_Origin.y, nullptr); });
}

void QRVGraphicsContext::SetNullBrush() {
    // Shapes drawn from here on get just their outline. The mask DC gets the null brush as well,
    // so the inside is not marked as covered.
    RestoreBrushes();
    if (m_MainDC)
        SelectInto(m_MainDC, GetStockObject(NULL_BRUSH), m_PreviousBrushMain, kErrorSelectObject);
    if (m_MaskDC)
        SelectInto(m_MaskDC, GetStockObject(NULL_BRUSH), m_PreviousBrushMask, kErrorSelectObject);
}

// Changes the coverage pen alone; with black, drawing takes coverage away. The next SetPen or
// SetSolidPen replaces it again.
void QRVGraphicsContext::SetMaskPen(bool white, int width, int style) {
    if (!m_MaskDC)
        return;
    HPEN pen = CreatePen(style, width, white ? kWhite : kBlack);
    if (!pen) {
        QRVReportDrawingError(kErrorPen);
        return;
    }
    // The new pen is selected before the old one is deleted, so after a failure the old pen is
    // still selected and in use.
    const HGDIOBJ old = SelectObject(m_MaskDC, pen);
    if (!old) {
        DeleteObject(pen);
        QRVReportDrawingError(kErrorSelectObject);
        return;
    }
    // If old is one of the context's own pens, the foreign one has been noted before. Storing old
    // here would keep a handle that is deleted just below.
    if (!m_PreviousPenMask)
        m_PreviousPenMask = old;
    if (m_PenMask)
        DeleteObject(m_PenMask);
    m_PenMask = pen;
}

// The counterpart of SetMaskPen for filled areas, with the same order: select the new brush, note
// a foreign one, then delete the old own one.
void QRVGraphicsContext::SetMaskBrush(bool white) {
    if (!m_MaskDC)
        return;
    HBRUSH brush = CreateSolidBrush(white ? kWhite : kBlack);
    if (!brush) {
        QRVReportDrawingError(kErrorBrush);
        return;
    }
    const HGDIOBJ old = SelectObject(m_MaskDC, brush);
    if (!old) {
        DeleteObject(brush);
        QRVReportDrawingError(kErrorSelectObject);
        return;
    }
    if (!m_PreviousBrushMask)
        m_PreviousBrushMask = old;
    if (m_BrushMask)
        DeleteObject(m_BrushMask);
    m_BrushMask = brush;
    SetBrushOrgEx(m_MaskDC, m_Origin.x, m_Origin.y, nullptr);
}

// ---- Shapes ----

void QRVGraphicsContext::MoveTo(int32_t x, int32_t y) {
    InBothDCs([&](HDC dc) { MoveToEx(dc, x - m_Origin.x, y - m_Origin.y, nullptr); });
}

void QRVGraphicsContext::LineTo(int32_t x, int32_t y) {
    InBothDCs([&](HDC dc) { ::LineTo(dc, x - m_Origin.x, y - m_Origin.y); });
}

// GDI leaves out the end point: a 1-wide line from (0, 0) to (10, 0) sets the pixels x = 0 to 9.
void QRVGraphicsContext::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

// Outlined with the current pen and filled with the current brush. GDI leaves out the right and
// bottom edges, so 0 to 10 draws the pixels 0 to 9.
void QRVGraphicsContext::DrawRectangle(const QRVRect& rect) {
    const QRVRect d = ToDevice(rect);
    InBothDCs([&](HDC dc) { Rectangle(dc, d.left, d.top, d.right, d.bottom); });
}

void QRVGraphicsContext::DrawRoundRect(const QRVRect& rect, int32_t cornerWidth, int32_t cornerHeight) {
    const QRVRect d = ToDevice(rect);
    // The corner values are sizes and not positions, so the origin does not apply to them.
    InBothDCs([&](HDC dc) { RoundRect(dc, d.left, d.top, d.right, d.bottom, cornerWidth, cornerHeight); });
}

void QRVGraphicsContext::DrawEllipse(const QRVRect& rect) {
    const QRVRect d = ToDevice(rect);
    InBothDCs([&](HDC dc) { Ellipse(dc, d.left, d.top, d.right, d.bottom); });
}

void QRVGraphicsContext::DrawPolyline(POINT* points, int count) {
    ShiftPoints(points, count, 1);
    InBothDCs([&](HDC dc) { Polyline(dc, points, count); });
    ShiftPoints(points, count, -1);
}

// GDI wants one starting point and three more for each curve, so count has to be 4, 7, 10 and so
// on.
void QRVGraphicsContext::DrawPolyBezier(POINT* points, int count) {
    ShiftPoints(points, count, 1);
    InBothDCs([&](HDC dc) { PolyBezier(dc, points, DWORD(count)); });
    ShiftPoints(points, count, -1);
}

void QRVGraphicsContext::DrawPolygon(POINT* points, int count) {
    ShiftPoints(points, count, 1);
    // GDI joins the last point to the first, so the caller need not repeat the first one.
    InBothDCs([&](HDC dc) { Polygon(dc, points, count); });
    ShiftPoints(points, count, -1);
}

void QRVGraphicsContext::FloodFill(int32_t x, int32_t y, COLORREF colour) {
    InBothDCs([&](HDC dc) { ::FloodFill(dc, x - m_Origin.x, y - m_Origin.y, colour); });
}

// ---- Text ----

void QRVGraphicsContext::SetTextColor(COLORREF colour) {
    // The mask DC gets white whatever the colour, so that black glyphs count as covered too.
    if (m_MainDC)
        ::SetTextColor(m_MainDC, colour);
    if (m_MaskDC)
        ::SetTextColor(m_MaskDC, kWhite);
}

void QRVGraphicsContext::SetBkMode(int mode) {
    InBothDCs([&](HDC dc) { ::SetBkMode(dc, mode); });
}

void QRVGraphicsContext::TextOut(int32_t x, int32_t y, const char* text, int length) {
    InBothDCs([&](HDC dc) { TextOutA(dc, x - m_Origin.x, y - m_Origin.y, text, length); });
}

void QRVGraphicsContext::SetTextJustification(int breakExtra, int breakCount) {
    InBothDCs([&](HDC dc) { ::SetTextJustification(dc, breakExtra, breakCount); });
}

bool QRVGraphicsContext::GetTextMetrics(TEXTMETRICA& metrics) const {
    return m_MainDC && GetTextMetricsA(m_MainDC, &metrics);
}

SIZE QRVGraphicsContext::GetTextExtent(const char* text, int length) const {
    // Measured in the main DC alone, as ReplaceFont gives both DCs the same font. Without a main
    // DC the size stays 0 by 0.
    SIZE size{0, 0};
    if (m_MainDC)
        GetTextExtentPoint32A(m_MainDC, text, length, &size);
    return size;
}

// fit receives how many characters stay within maxExtent, and widths the running extent after each
// one, so widths needs room for length values. Without a main DC neither is written.
SIZE QRVGraphicsContext::GetTextExtentEx(const char* text, int length, int maxExtent, int* fit,
                                         int* widths) const {
    SIZE size{0, 0};
    if (m_MainDC)
        GetTextExtentExPointA(m_MainDC, text, length, maxExtent, fit, widths, &size);
    return size;
}

// Every change of font comes through here. An owned font is deleted by the context once it is
// replaced; any other stays the caller's. A null font when none is set changes nothing, so
// DeleteFont can be called repeatedly.
void QRVGraphicsContext::ReplaceFont(HFONT font, bool owned) {
    const HFONT old = m_Font;
    const bool oldOwned = m_FontOwned;
    if (font) {
        if (m_MainDC) {
            const HGDIOBJ previous = SelectObject(m_MainDC, font);
            if (!m_PreviousFontMain)
                m_PreviousFontMain = previous;
        }
        if (m_MaskDC) {
            const HGDIOBJ previous = SelectObject(m_MaskDC, font);
            if (!m_PreviousFontMask)
                m_PreviousFontMask = previous;
        }
    } else if (old) {
        // The DCs get back the font they had before the context's first one.
        const HGDIOBJ system = GetStockObject(SYSTEM_FONT);
        if (m_MainDC)
            SelectObject(m_MainDC, m_PreviousFontMain ? m_PreviousFontMain : system);
        if (m_MaskDC)
            SelectObject(m_MaskDC, m_PreviousFontMask ? m_PreviousFontMask : system);
        m_PreviousFontMain = m_PreviousFontMask = HGDIOBJ();
    }
    m_Font = font;
    m_FontOwned = font && owned;
    // Comes last, when the DCs have another font selected. The comparison keeps a font alive that
    // was replaced by itself.
    if (old && oldOwned && old != font)
        DeleteObject(old);
}

void QRVGraphicsContext::CreateFont(const LOGFONTA& font) {
    HFONT created = CreateFontIndirectA(&font);
    // After a failure the font in use stays selected, so text can still be drawn.
    if (!created) {
        QRVReportDrawingError(kErrorFont);
        return;
    }
    ReplaceFont(created, true);
}

void QRVGraphicsContext::SelectFont(HFONT font) {
    ReplaceFont(font, false);
}

void QRVGraphicsContext::DeleteFont() {
    ReplaceFont(HFONT(), false);
}

// ---- Clipping ----

QRVRect QRVGraphicsContext::GetClipRect() const {
    if (!m_ClipRegion)
        return QRVRect();
    // SetClipRect makes the region as a single rectangle, so its bounding box is the whole clip.
    // The box is in device coordinates and gets the origin added back.
    RECT box{};
    GetRgnBox(m_ClipRegion, &box);
    return QRVRect(box.left, box.top, box.right, box.bottom).GetTranslated(m_Origin.x, m_Origin.y);
}

void QRVGraphicsContext::SetClipRect(const QRVRect& rect) {
    // The rectangle that GetClipRect gives for no clip can be passed back here and lifts the clip.
    if (rect.right == -1) {
        RemoveClip();
        return;
    }
    QRVRect device = ToDevice(rect);
    // A new clip only narrows the present one: 50 to 200 on top of 0 to 100 leaves 50 to 100. To
    // widen it, call RemoveClip first.
    if (m_ClipRegion) {
        RECT box{};
        GetRgnBox(m_ClipRegion, &box);
        // Rectangles that do not meet leave (0, 0, 0, 0): everything is clipped.
        device.SetIntersection(device, QRVRect(box.left, box.top, box.right, box.bottom));
        RemoveClip();
    }
    m_ClipRegion = CreateRectRgn(device.left, device.top, device.right, device.bottom);
    if (!m_ClipRegion) {
        QRVReportDrawingError(kErrorClipRegion);
        return;
    }
    // The DCs take copies of the region; m_ClipRegion stays with the context for GetClipRect and
    // the next narrowing. It is fixed in device coordinates, so a later SetOrigin moves the
    // drawing but not the clip.
    InBothDCs([&](HDC dc) { SelectClipRgn(dc, m_ClipRegion); });
}

void QRVGraphicsContext::RemoveClip() {
    if (!m_ClipRegion)
        return;
    // A null region lifts clipping altogether, including a clip the DC had before the context set
    // its own.
    InBothDCs([](HDC dc) { SelectClipRgn(dc, HRGN()); });
    DeleteObject(m_ClipRegion);
    m_ClipRegion = HRGN();
}

// ---- Palette ----

void QRVGraphicsContext::SelectPalette(HPALETTE palette) {
    // The old palette is put back first, so that m_PreviousPalette is again the DC's original one.
    // With a null palette the context is left without any.
    ReleasePalette();
    if (!palette) {
        QRVReportDrawingError(kErrorNoPalette);
        return;
    }
    if (!m_MainDC)
        return;
    // Selecting does not yet map the colours to the device; that takes RealizePalette. The palette
    // stays the caller's and must outlive its selection here.
    m_PreviousPalette = ::SelectPalette(m_MainDC, palette, FALSE);
    m_Palette = palette;
}

void QRVGraphicsContext::ReleasePalette() {
    if (m_Palette && m_MainDC && m_PreviousPalette)
        ::SelectPalette(m_MainDC, m_PreviousPalette, FALSE);
    m_Palette = m_PreviousPalette = HPALETTE();
}

void QRVGraphicsContext::RealizePalette() {
    if (m_MainDC)
        ::RealizePalette(m_MainDC);
}

// ---- Coverage ----

void QRVGraphicsContext::FillMask(const QRVRect& rect, int stockBrush) {
    if (!m_MaskDC)
        return;
    const QRVRect d = ToDevice(rect);
    const RECT r{d.left, d.top, d.right, d.bottom};
    // FillRect uses the brush passed in, so the pens and brushes selected into the mask DC play no
    // part. It leaves out the right and bottom edges, and stock brushes need no deletion.
    FillRect(m_MaskDC, &r, HBRUSH(GetStockObject(stockBrush)));
}

void QRVGraphicsContext::MarkMaskRect(const QRVRect& rect) {
    FillMask(rect, WHITE_BRUSH);
}

void QRVGraphicsContext::ClearMaskRect(const QRVRect& rect) {
    FillMask(rect, BLACK_BRUSH);
}

void QRVGraphicsContext::SetMaskPixel(int32_t x, int32_t y) {
    MarkMaskRect(QRVRect(x, y, x + 1, y + 1));
}

void QRVGraphicsContext::ClearMaskPixel(int32_t x, int32_t y) {
    ClearMaskRect(QRVRect(x, y, x + 1, y + 1));
}

void QRVGraphicsContext::BlitMask(QRVGraphicsContext& target, const QRVRect& source, const QRVRect& dest,
                                  DWORD rop) {
    if (!m_MaskDC || !target.m_MaskDC)
        return;
    // Each rectangle is shifted by the origin of its own context. How the coverage joins the
    // target's is up to rop: SRCPAINT adds to it, SRCCOPY replaces it.
    const bool ok = CopyArea(target.m_MaskDC, target.ToDevice(dest), m_MaskDC, ToDevice(source), rop);
    // Picks the code by the same test with which CopyArea chose its GDI call.
    Check(ok, SameSize(source, dest) ? kErrorBitBlt : kErrorStretchBlt);
}

// ---- Copies ----

void QRVGraphicsContext::PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, DWORD rop) {
    // The whole rectangle becomes covered, whatever rop does to the colours, and even when there
    // is no main DC.
    MarkMaskRect(QRVRect(x, y, x + width, y + height));
    if (m_MainDC)
        ::PatBlt(m_MainDC, x - m_Origin.x, y - m_Origin.y, width, height, rop);
}

void QRVGraphicsContext::StretchDIBits(const QRVRect& dest, int32_t sourceX, int32_t sourceY,
                                       int32_t sourceRight, int32_t sourceBottom,
                                       const BITMAPINFOHEADER* header, const void* bits, UINT usage,
                                       DWORD rop) {
    MarkMaskRect(dest);
    if (!m_MainDC)
        return;
    const QRVRect d = ToDevice(dest);
    // The source comes as edges but GDI wants sizes: from sourceX = 10 to sourceRight = 50 the
    // width is 40.
    const int lines = ::StretchDIBits(m_MainDC, d.left, d.top, d.GetWidth(), d.GetHeight(), sourceX, sourceY,
                                      sourceRight - sourceX, sourceBottom - sourceY, bits,
                                      reinterpret_cast<const BITMAPINFO*>(header), usage, rop);
    Check(lines != 0 && DWORD(lines) != GDI_ERROR, kErrorStretchDIBits);
}

void QRVGraphicsContext::DrawMaskedDIB(const QRVRect& dest, const QRVRect& source,
                                       const BITMAPINFOHEADER* imageHeader,
                                       const BITMAPINFOHEADER* maskHeader, const void* imageBits,
                                       const void* maskBits) {
    if (!m_MainDC || dest.GetWidth() <= 0 || dest.GetHeight() <= 0)
        return;
    // The picture is put together off screen, so the target is touched just once, by the last
    // BitBlt, and shows no intermediate state.
    QRVOffscreenBitmap scratch(dest.GetWidth(), dest.GetHeight(), m_MainDC);
    if (!scratch.IsValid())
        return;
    const QRVRect d = ToDevice(dest);
    const int32_t w = d.GetWidth(), h = d.GetHeight();
    auto stretchOnto = [&](HDC dc, int32_t x, int32_t y, const BITMAPINFOHEADER* header, const void* bits,
                           DWORD rop) {
        const int lines =
            ::StretchDIBits(dc, x, y, w, h, source.left, source.top, source.GetWidth(), source.GetHeight(),
                            bits, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, rop);
        Check(lines != 0 && DWORD(lines) != GDI_ERROR, kErrorStretchBlt);
    };
    // XOR, AND, XOR: a target of 0x0F and a picture of 0x3C differ by 0x33. White in the mask
    // keeps the 0x33, and 0x0F XOR 0x33 gives the picture's 0x3C; black makes it 0, and the target
    // keeps its 0x0F.
    HDC s = scratch.GetDC();
    Check(BitBlt(s, 0, 0, w, h, m_MainDC, d.left, d.top, SRCCOPY), kErrorBitBlt);
    stretchOnto(s, 0, 0, imageHeader, imageBits, SRCINVERT);
    stretchOnto(s, 0, 0, maskHeader, maskBits, SRCAND);
    Check(BitBlt(m_MainDC, d.left, d.top, w, h, s, 0, 0, SRCINVERT), kErrorBitBlt);
    // Adds the white parts of the mask to the coverage and keeps what was covered before.
    // MarkMaskRect would cover the transparent parts as well.
    if (m_MaskDC)
        stretchOnto(m_MaskDC, d.left, d.top, maskHeader, maskBits, SRCPAINT);
}

// Chooses between three ways: dithering from a deep backend to an 8-bit one, a masked copy when
// there is any coverage to respect, and a plain copy otherwise.
void QRVGraphicsContext::Blit(QRVGraphicsContext& target, QRVGraphicsContext* secondMask,
                              const QRVRect& source, const QRVRect& dest) {
    if (source.GetWidth() <= 0 || dest.GetWidth() <= 0)
        return;
    // Dithering takes only equal sizes and knows no masks; other copies to a palette go through GDI.
    const bool reduce = m_Backend && target.m_Backend && m_Backend->GetDepth() > 8 &&
                        target.m_Backend->GetDepth() == 8 && SameSize(source, dest) && !m_MaskDC &&
                        !secondMask && QRVApplicationPalette();
    // A conversion that does not succeed falls through to the GDI copy below.
    if (reduce && ReduceColoursInto(target, source, dest))
        return;
    if (m_MaskDC || secondMask) {
        BlitTransparent(target, secondMask, source, dest);
        return;
    }
    // Without any mask the source is opaque, so the whole destination becomes covered.
    target.MarkMaskRect(dest);
    if (!m_MainDC || !target.m_MainDC)
        return;
    const bool ok = CopyArea(target.m_MainDC, target.ToDevice(dest), m_MainDC, ToDevice(source), SRCCOPY);
    Check(ok, SameSize(source, dest) ? kErrorBitBlt : kErrorStretchBlt);
}

bool QRVGraphicsContext::ReduceColoursInto(QRVGraphicsContext& target, const QRVRect& source,
                                           const QRVRect& dest) {
    QRVDitherConverter* converter = QRVApplicationPalette()->GetDitherConverter();
    KLockedArea to = LockImage(target, dest);
    KLockedArea from = LockImage(*this, source);
    bool converted = false;
    QRVRect region = dest;
    const int32_t dx = dest.left - source.left, dy = dest.top - source.top;
    if (from.header && to.header && WithinArea(region, to, 0, 0) && WithinArea(region, from, dx, dy)) {
        // The same area on both sides, each counted from the top left of its locked bits.
        const QRVRect t = region.GetTranslated(-to.rect.left, -to.rect.top);
        // For dest at (100, 40) and source at (10, 20), dx is 90 and dy 20. A region starting at x
        // = 100 is column 0 on both sides: 100 - 100 in a target locked from 100, and 100 - 90 -
        // 10 in a source locked from 10.
        const QRVRect s = region.GetTranslated(-dx - from.rect.left, -dy - from.rect.top);
        converted = converter->Convert(from.header, to.header, from.bits, to.bits, &s, &t);
    }
    UnlockBits(false);
    // Written back only after a success; otherwise Blit goes on to draw the area through GDI.
    target.UnlockBits(converted);
    if (converted)
        target.MarkMaskRect(dest);
    return converted;
}

void QRVGraphicsContext::BlitTransparent(QRVGraphicsContext& target, QRVGraphicsContext* secondMask,
                                         const QRVRect& source, const QRVRect& dest) {
    if (!m_MainDC || !target.m_MainDC)
        return;
    const QRVRect s = ToDevice(source);
    const QRVRect d = target.ToDevice(dest);
    const QRVRect scratchArea(0, 0, d.GetWidth(), d.GetHeight());
    // The scratch bitmap has the size of the destination, so any stretching happens on the way in
    // and the last copy is one to one.
    QRVOffscreenBitmap scratch(d.GetWidth(), d.GetHeight(), target.m_MainDC);
    if (!scratch.IsValid())
        return;
    HDC t = scratch.GetDC();
    // The second mask is read at the same drawing position as the source, but shifted by its own
    // context's origin.
    const QRVRect second = secondMask ? secondMask->ToDevice(source) : QRVRect();
    // The steps of DrawMaskedDIB with one AND for each mask: black in either one zeroes the
    // difference, and the target pixel keeps its colour. For the ANDs to work, mask bits of 1 must
    // arrive in the scratch DC as white and bits of 0 as black.
    Check(CopyArea(t, scratchArea, target.m_MainDC, d, SRCCOPY), kErrorBitBlt);
    Check(CopyArea(t, scratchArea, m_MainDC, s, SRCINVERT), kErrorBitBlt);
    if (m_MaskDC)
        Check(CopyArea(t, scratchArea, m_MaskDC, s, SRCAND), kErrorBitBlt);
    if (secondMask)
        Check(CopyArea(t, scratchArea, secondMask->m_MaskDC, second, SRCAND), kErrorBitBlt);
    Check(CopyArea(target.m_MainDC, d, t, scratchArea, SRCINVERT), kErrorBitBlt);
    if (target.m_MaskDC) {
        if (m_MaskDC)
            Check(CopyArea(target.m_MaskDC, d, m_MaskDC, s, SRCPAINT), kErrorBitBlt);
        if (secondMask)
            Check(CopyArea(target.m_MaskDC, d, secondMask->m_MaskDC, second, SRCPAINT), kErrorBitBlt);
    }
}

void QRVGraphicsContext::BlendBlit(QRVGraphicsContext& target, QRVGraphicsContext* secondMask,
                                   const QRVRect& source, const QRVRect& dest, int32_t level) {
    if (source.GetWidth() <= 0 || dest.GetWidth() <= 0)
        return;
    // Comes before the locks on purpose: without a backend LockImage copies the target's coverage
    // too, and UnlockBits(true) would write that older copy over a marking made in between.
    target.MarkMaskRect(dest);
    const KLockedArea from = LockImage(*this, source);
    const KLockedArea to = LockImage(target, dest);
    const KLockedArea second = secondMask ? LockMask(*secondMask, source) : KLockedArea();
    const KLockedArea* secondArea = secondMask ? &second : nullptr;

    const int bits = from.BitCount();
    QRVPalette* palette = bits == 8 ? QRVApplicationPalette() : nullptr;
    // Pixels are blended only between equal depths, and 8-bit ones only through a palette.
    const bool blendable =
        from.bits && to.bits && (bits == 24 || (bits == 8 && palette)) && to.BitCount() == bits && level > 0;
    if (blendable) {
        const bool mmx = bits == 24 && QRVApplicationMmxFlag() != 0;
        // Levels above kSolidLevel count as kSolidLevel; those of 0 or less were ruled out above
        // and leave the picture as it is.
        const int32_t l = std::min(level, kSolidLevel);
        const int bytes = bits / 8;
        const int32_t sw = source.GetWidth(), sh = source.GetHeight();
        const int32_t dw = dest.GetWidth(), dh = dest.GetHeight();
        const bool stretched = !SameSize(source, dest);
        QRVRect region = dest;
        const int32_t dx = dest.left - source.left, dy = dest.top - source.top;
        // The rows below are written without further checks, so the region is first cut to the
        // locked target pixels and to the target's clip.
        bool any = WithinArea(region, to, 0, 0) && WithinClip(region, target);
        // Equal sizes: the source pixels (and masks) must exist at the same offsets.
        if (any && !stretched)
            any = WithinArea(region, from, dx, dy) && (!secondArea || WithinArea(region, second, dx, dy));
        if (any) {
            const int32_t width = region.GetWidth();
            std::vector<uint8_t> cover(static_cast<size_t>(width));
            // One row of source pixels in target order. Only stretched copies need it, as rows of
            // equal size are blended straight from the locked source.
            std::vector<uint8_t> gathered(stretched ? size_t(width) * bytes : 0);
            const QRVRect fromBounds = from.Bounds();
            const QRVRect secondBounds = secondArea ? second.Bounds() : QRVRect();
            for (int32_t y = region.top; y < region.bottom; ++y) {
                const bool lastRow = y == region.bottom - 1;
                uint8_t* targetRow = to.Pixels(region.left, y);
                if (!stretched) {
                    const bool masked = HasMaskBits(from, secondArea);
                    if (masked)
                        CoverRow(cover.data(), width, region.left - dx, y - dy, from, secondArea);
                    BlendRow(from.Pixels(region.left - dx, y - dy), targetRow,
                             masked ? cover.data() : nullptr, width, l, bits, mmx, lastRow, palette);
                    continue;
                }
                // Takes the nearest source row at or before the exact position: with 100 source
                // rows on 50 target rows, target row 10 reads source row 20. The 64-bit product
                // cannot overflow for large pictures.
                const int32_t sy = source.top + int32_t(int64_t(y - dest.top) * sh / dh);
                for (int32_t i = 0; i < width; ++i) {
                    const int32_t sx = source.left + int32_t(int64_t(region.left + i - dest.left) * sw / dw);
                    const bool inside = sx >= fromBounds.left && sx < fromBounds.right &&
                                        sy >= fromBounds.top && sy < fromBounds.bottom &&
                                        (!secondArea || (sx >= secondBounds.left && sx < secondBounds.right &&
                                                         sy >= secondBounds.top && sy < secondBounds.bottom));
                    // Cleared first, so that a position outside the source or the second mask
                    // stays uncovered. What gathered still holds there from the row before is then
                    // not used.
                    cover[i] = 0;
                    if (!inside)
                        continue;
                    CoverRow(&cover[i], 1, sx, sy, from, secondArea);
                    std::memcpy(&gathered[size_t(i) * bytes], from.Pixels(sx, sy), size_t(bytes));
                }
                BlendRow(gathered.data(), targetRow, cover.data(), width, l, bits, mmx, lastRow, palette);
            }
        }
    }
    // The latest lock is undone first.
    if (secondMask)
        secondMask->UnlockBits(false);
    // Only the target's pixels are written back. If source and target are the same context, its
    // locks come off newest first, so this call must precede the source's for the true to reach
    // the target's lock.
    target.UnlockBits(true);
    UnlockBits(false);
}

// ---- Tints and shadows ----

namespace {

// Tints the region's pixels of a locked 8 or 24-bit area where cover (filled per row) allows.
template <class Cover>
void TintArea(const KLockedArea& area, const QRVRect& region, COLORREF colour, int32_t level,
              Cover fillCover) {
    // The caller has to cut region to the area's Bounds(), because rows are written unchecked.
    // Areas of other depths, and 8-bit ones without an application palette, are left as they are.
    const int bits = area.BitCount();
    QRVPalette* palette = bits == 8 ? QRVApplicationPalette() : nullptr;
    if (!area.bits || !(bits == 24 || (bits == 8 && palette)))
        return;
    const int32_t width = region.GetWidth();
    std::vector<uint8_t> cover(size_t(std::max(width, 0)));
    if (bits == 24) {
        // Made once for the whole area, since colour and level are the same for all its pixels.
        const QRVPixelBlend::Tint24 tint(colour, level);
        for (int32_t y = region.top; y < region.bottom; ++y) {
            uint8_t* row = area.Pixels(region.left, y);
            // fillCover answers the buffer it has filled, or null for a row that is to be tinted
            // in full.
            QRVPixelBlend::ForEachCoveredRun(fillCover(cover.data(), region.left, y, width), width,
                                             [&](int32_t first, int32_t n) { tint.Run(row + 3 * first, n); });
        }
        return;
    }
    const QRVPixelBlend::Tint8 tint(colour, level, *palette);
    for (int32_t y = region.top; y < region.bottom; ++y) {
        uint8_t* row = area.Pixels(region.left, y);
        QRVPixelBlend::ForEachCoveredRun(fillCover(cover.data(), region.left, y, width), width,
                                         [&](int32_t first, int32_t n) { tint.Run(row + first, n); });
    }
}

} // namespace

// Changes colours that are already there and does not mark the area as covered.
void QRVGraphicsContext::TintRect(const QRVRect& rect, COLORREF colour, int32_t level) {
    if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0)
        return;
    uint8_t* mask = nullptr;
    KLockedArea area;
    area.rect = rect;
    LockBits(&area.bits, &mask, &area.header, area.rect);
    QRVRect region = rect;
    if (area.header && WithinArea(region, area, 0, 0) && WithinClip(region, *this))
        TintArea(area, region, colour, level,
                 [](uint8_t*, int32_t, int32_t, int32_t) -> uint8_t* { return nullptr; });
    // Needed even when nothing could be locked: LockBits adds its entry before it can fail, and an
    // entry left behind would be taken off by the next unlock in place of its own.
    UnlockBits(true);
}

void QRVGraphicsContext::DrawShadow(QRVGraphicsContext& target, QRVGraphicsContext* secondMask,
                                    const QRVRect& clip, const QRVRect& source, int32_t dx, int32_t dy,
                                    COLORREF colour, int32_t level) {
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0)
        return;
    const int32_t l = std::min(level, kSolidLevel);
    // The source moved by the offset: (10, 10, 50, 50) with dx = dy = 4 throws its shadow on (14,
    // 14, 54, 54).
    const QRVRect shadow = source.GetTranslated(dx, dy);
    const bool shaped = m_MaskDC || secondMask;
    // Without a shape the shadow is a plain rectangle. A solid one with just a second mask is
    // drawn so too, because DrawSolidShadow takes its shape from m_MaskDC alone.
    if (!shaped || (l == kSolidLevel && !m_MaskDC)) {
        if (l == kSolidLevel) {
            QRVClipSaver saver(target);
            target.SetClipRect(clip);
            target.SetSolidBrush(colour);
            target.SetSolidPen(colour);
            target.DrawRectangle(shadow);
            return;
        }
        QRVRect tinted;
        // TintRect cuts to the target's own clip by itself; the clip passed in here has to be
        // applied beforehand.
        if (tinted.SetIntersection(shadow, clip))
            target.TintRect(tinted, colour, l);
        return;
    }
    {
        QRVClipSaver saver(target);
        target.SetClipRect(clip);
        if (l == kSolidLevel)
            DrawSolidShadow(target, source, shadow, colour);
        else
            TintShadowShape(target, secondMask, clip, source, dx, dy, colour, l);
    }
    if (target.m_MaskDC && m_MaskDC) {
        // SetTextColor leaves white as the mask DC's text colour, which would turn uncovered bits
        // white wherever the copy converts colours. Black on white is set for this copy, and the
        // former colours are put back after it.
        const COLORREF text = ::SetTextColor(target.m_MaskDC, kBlack);
        const COLORREF back = SetBkColor(target.m_MaskDC, kWhite);
        Check(CopyArea(target.m_MaskDC, target.ToDevice(shadow), m_MaskDC, ToDevice(source), SRCPAINT),
              kErrorBitBlt);
        ::SetTextColor(target.m_MaskDC, text);
        SetBkColor(target.m_MaskDC, back);
    }
}

void QRVGraphicsContext::DrawSolidShadow(QRVGraphicsContext& target, const QRVRect& source,
                                         const QRVRect& shadow, COLORREF colour) {
    HDC dc = target.m_MainDC;
    if (!dc)
        return;
    const QRVRect to = target.ToDevice(shadow);
    const QRVRect from = ToDevice(source);
    // Mono to colour: covered (1) pixels take the background colour, uncovered (0) ones the text colour.
    const COLORREF text = ::SetTextColor(dc, kWhite);
    const COLORREF back = SetBkColor(dc, kBlack);
    // Covered pixels arrive as black and clear the target to 0; uncovered ones arrive as white and
    // leave it unchanged. This cuts a black hole in the form of the shape.
    Check(CopyArea(dc, to, m_MaskDC, from, SRCAND), kErrorBitBlt);
    if (colour != 0) {
        ::SetTextColor(dc, kBlack);
        SetBkColor(dc, colour);
        // Now covered pixels carry the colour and uncovered ones black: 0 OR colour gives the
        // colour, and pixels outside the shape stay as they are. A black shadow is finished after
        // the first pass.
        Check(CopyArea(dc, to, m_MaskDC, from, SRCPAINT), kErrorBitBlt);
    }
    ::SetTextColor(dc, text);
    SetBkColor(dc, back);
}

void QRVGraphicsContext::TintShadowShape(QRVGraphicsContext& target, QRVGraphicsContext* secondMask,
                                         const QRVRect& clip, const QRVRect& source, int32_t dx, int32_t dy,
                                         COLORREF colour, int32_t level) {
    const QRVRect shadow = source.GetTranslated(dx, dy);
    // The shape and the second mask are locked at the source's position, the target at the
    // shadow's; dx and dy lead from one to the other.
    const KLockedArea shape = LockMask(*this, source);
    const KLockedArea to = LockImage(target, shadow);
    const KLockedArea second = secondMask ? LockMask(*secondMask, source) : KLockedArea();
    const KLockedArea* secondArea = secondMask ? &second : nullptr;
    // A mask that is missing does not narrow the region, in line with CoverRow, which takes it as
    // set everywhere.
    QRVRect region = shadow;
    // The bits are written directly, so the clip is applied here as well as by GDI.
    if (to.header && WithinArea(region, to, 0, 0) && region.SetIntersection(region, clip) &&
        (!shape.header || WithinArea(region, shape, dx, dy)) &&
        (!secondArea || !second.header || WithinArea(region, second, dx, dy))) {
        const bool masked = HasMaskBits(shape, secondArea);
        TintArea(to, region, colour, level, [&](uint8_t* cover, int32_t x, int32_t y, int32_t n) -> uint8_t* {
            if (!masked)
                return nullptr;
            // Target columns and rows go back to the source by subtracting the offset: with dx =
            // 4, shadow column 14 reads mask column 10.
            CoverRow(cover, n, x - dx, y - dy, shape, secondArea);
            return cover;
        });
    }
    if (secondMask)
        secondMask->UnlockBits(false);
    target.UnlockBits(true);
    UnlockBits(false);
}

void QRVGraphicsContext::DrawShadowStretched(QRVGraphicsContext&, QRVGraphicsContext*, const QRVRect&,
                                             const QRVRect&, const QRVRect&, int32_t, int32_t, COLORREF,
                                             int32_t) {}

// ---- Pixel access ----

namespace {

// A top-down DIB section header with room for a full colour table.
std::vector<uint8_t> SectionInfo(int32_t width, int32_t height, int bits) {
    // 40 bytes of header and 256 entries of 4 bytes make 1064. The zeroes matter: colours not
    // filled in are black, and the header fields not set below must be 0.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // The negative height puts the top row first in memory.
    header->biHeight = -height;
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    header->biCompression = BI_RGB;
    return info;
}

} // namespace

// Makes the copies asked for and fills them from the DCs. The device area is noted first, because
// ReleaseLockCopy writes back to the same place.
void QRVGraphicsContext::LockCopies(LockCopy& copy, const QRVRect& device, bool image, bool mask) {
    copy.device = device;
    const int32_t w = device.GetWidth(), h = device.GetHeight();
    auto makeSection = [&](HDC reference, std::vector<uint8_t>& info, HBITMAP& bitmap, HDC& dc,
                           HGDIOBJ& previous) -> uint8_t* {
        void* bits = nullptr;
        bitmap = CreateDIBSection(reference, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                  &bits, HANDLE(), 0);
        if (!bitmap) {
            QRVReportDrawingError(kErrorBitmap);
            return nullptr;
        }
        dc = CreateCompatibleDC(reference);
        // The bitmap is already stored in the copy at this point, so ReleaseLockCopy deletes it
        // although no DC was made for it. The null answer keeps the caller from using its bits.
        if (!dc) {
            QRVReportDrawingError(kErrorMemoryDC);
            return nullptr;
        }
        previous = SelectObject(dc, bitmap);
        return static_cast<uint8_t*>(bits);
    };
    if (image && m_MainDC) {
        QRVPalette* palette = QRVApplicationPalette();
        // Without a palette an 8-bit copy would have no colours: such screens are copied at 24 bits.
        const int bits = ::GetDeviceCaps(m_MainDC, BITSPIXEL) <= 8 && palette ? 8 : 24;
        copy.imageInfo = SectionInfo(w, h, bits);
        // The colour table must be in place before CreateDIBSection reads it. The palette's count
        // may not exceed the 256 entries that SectionInfo leaves room for.
        if (bits == 8)
            std::memcpy(reinterpret_cast<RGBQUAD*>(copy.imageInfo.data() + sizeof(BITMAPINFOHEADER)),
                        palette->GetEntries(), size_t(palette->GetCount()) * sizeof(RGBQUAD));
        copy.imageBits = makeSection(m_MainDC, copy.imageInfo, copy.image, copy.imageDC, copy.imagePrevious);
        if (copy.imageBits) {
            if (bits == 8)
                copy.imagePalette = ::SelectPalette(copy.imageDC, palette->GetHandle(), FALSE);
            // The copy starts with what is on the DC, so pixels the caller does not change go back
            // as they were.
            Check(BitBlt(copy.imageDC, 0, 0, w, h, m_MainDC, device.left, device.top, SRCCOPY), kErrorBitBlt);
        }
    }
    if (mask && m_MaskDC) {
        copy.maskInfo = SectionInfo(w, h, 1);
        // Entry 0 is black from the zeroed buffer and entry 1 is set to white here, so a 1 bit
        // means covered, just as white does in the mask DC.
        reinterpret_cast<RGBQUAD*>(copy.maskInfo.data() + sizeof(BITMAPINFOHEADER))[1] =
            RGBQUAD{255, 255, 255, 0};
        copy.maskBits = makeSection(m_MaskDC, copy.maskInfo, copy.mask, copy.maskDC, copy.maskPrevious);
        if (copy.maskBits)
            Check(BitBlt(copy.maskDC, 0, 0, w, h, m_MaskDC, device.left, device.top, SRCCOPY), kErrorBitBlt);
    }
}

// Works for half-made copies as well, testing every handle before use. Writing back has to come
// first, while the sections are still selected into their DCs.
void QRVGraphicsContext::ReleaseLockCopy(LockCopy& copy, bool writeBack) {
    const QRVRect& d = copy.device;
    if (writeBack && copy.imageBits && m_MainDC)
        Check(BitBlt(m_MainDC, d.left, d.top, d.GetWidth(), d.GetHeight(), copy.imageDC, 0, 0, SRCCOPY),
              kErrorBitBlt);
    if (writeBack && copy.maskBits && m_MaskDC)
        Check(BitBlt(m_MaskDC, d.left, d.top, d.GetWidth(), d.GetHeight(), copy.maskDC, 0, 0, SRCCOPY),
              kErrorBitBlt);
    if (copy.imageDC) {
        if (copy.imagePalette)
            ::SelectPalette(copy.imageDC, copy.imagePalette, FALSE);
        // The section is taken out of its DC before the DC goes, so that DeleteObject can then
        // free it.
        SelectObject(copy.imageDC, copy.imagePrevious);
        DeleteDC(copy.imageDC);
    }
    if (copy.image)
        DeleteObject(copy.image);
    if (copy.maskDC) {
        SelectObject(copy.maskDC, copy.maskPrevious);
        DeleteDC(copy.maskDC);
    }
    if (copy.mask)
        DeleteObject(copy.mask);
}

void QRVGraphicsContext::LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header,
                                  QRVRect& rect) {
    if (m_Backend) {
        // A backend hands out its own bits and keeps its own account of locks; m_Locks is used
        // only without one.
        m_Backend->LockBits(bits, maskBits, header, rect);
        return;
    }
    GdiFlush();
    // Earlier locks stay as they are until their own unlock, so nothing written into them is lost.
    m_Locks.emplace_back();
    *bits = nullptr;
    *header = nullptr;
    if (maskBits)
        *maskBits = nullptr;
    // An empty rectangle leaves its new entry blank. It still has to be unlocked, which then
    // writes nothing.
    if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0)
        return;
    LockCopy& copy = m_Locks.back();
    LockCopies(copy, ToDevice(rect), true, maskBits != nullptr);
    if (copy.imageBits) {
        *bits = copy.imageBits;
        *header = reinterpret_cast<BITMAPINFOHEADER*>(copy.imageInfo.data());
    }
    if (maskBits)
        *maskBits = copy.maskBits;
}

// Like LockBits, but copies just the coverage, and the header given back describes the 1-bit copy.
// It shares the stack with LockBits, so UnlockBits ends either kind.
void QRVGraphicsContext::LockMaskBits(uint8_t** maskBits, BITMAPINFOHEADER** maskHeader, QRVRect& rect) {
    if (m_Backend) {
        m_Backend->LockMaskBits(maskBits, maskHeader, rect);
        return;
    }
    GdiFlush();
    m_Locks.emplace_back();
    *maskBits = nullptr;
    *maskHeader = nullptr;
    if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0)
        return;
    LockCopy& copy = m_Locks.back();
    // Without a mask DC nothing is copied and both answers stay null.
    LockCopies(copy, ToDevice(rect), false, true);
    if (copy.maskBits) {
        *maskBits = copy.maskBits;
        *maskHeader = reinterpret_cast<BITMAPINFOHEADER*>(copy.maskInfo.data());
    }
}

void QRVGraphicsContext::UnlockBits(bool writeBack) {
    if (m_Backend) {
        m_Backend->UnlockBits(writeBack);
        return;
    }
    // An unlock without a lock is ignored.
    if (m_Locks.empty())
        return;
    // Takes off the newest lock, whichever it was. Without writeBack all changes made to its
    // pixels are dropped.
    ReleaseLockCopy(m_Locks.back(), writeBack);
    m_Locks.pop_back();
}

// ---- Metafiles ----

namespace {

// Travels through a whole enumeration as the callback's data, so state set by one record lasts for
// the next ones, and scratch is reused from record to record.
struct KFilterPass {
    QRVMetaFilterState state;
    std::vector<uint8_t> scratch;
};

int PlayFilteredEnhRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM data) {
    auto* pass = reinterpret_cast<KFilterPass*>(data);
    // The filter's answer is played in place of the record read from the metafile.
    PlayEnhMetaFileRecord(dc, table, FilterEnhMetaRecord(record, pass->state, pass->scratch), UINT(objects));
    // Any value but 0 goes on to the next record; 0 would end the enumeration.
    return 1;
}

int PlayFilteredRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
    auto* pass = reinterpret_cast<KFilterPass*>(data);
    // Old-style metafiles have records of another layout, hence a filter and a play call of their
    // own.
    PlayMetaFileRecord(dc, table, FilterMetaRecord(record, pass->state, pass->scratch), UINT(objects));
    return 1;
}

} // namespace

// Takes effect with the next metafile played into a rectangle; one played without a rectangle
// ignores the key.
void QRVGraphicsContext::SetColorKey(COLORREF key) {
    m_Key = key;
    m_KeySet = true;
}

template <class Plain, class Filtered>
void QRVGraphicsContext::PlayKeyed(const QRVRect* rect, bool setMapping, Plain plain, Filtered filtered) {
    // Saved first, so that the mapping set for the play is undone with everything else.
    const int savedMain = m_MainDC ? SaveDC(m_MainDC) : 0;
    const int savedMask = m_MaskDC ? SaveDC(m_MaskDC) : 0;
    // Without a rectangle the metafile is played unfiltered into both DCs, in the mapping they
    // have.
    if (!rect) {
        InBothDCs([&](HDC dc) { plain(dc, nullptr); });
    } else {
        const QRVRect d = ToDevice(*rect);
        const RECT r{d.left, d.top, d.right, d.bottom};
        if (setMapping) {
            InBothDCs([&](HDC dc) {
                // The mode is set first, because GDI ignores viewport extents in modes with fixed
                // scales. The picture's own window is then stretched over the rectangle, with its
                // origin at the top left.
                SetMapMode(dc, MM_ANISOTROPIC);
                SetViewportExtEx(dc, d.GetWidth(), d.GetHeight(), nullptr);
                SetViewportOrgEx(dc, d.left, d.top, nullptr);
            });
        }
        if (m_MainDC) {
            if (m_KeySet) {
                // The braces tell the filter whether a key applies, which one, and whether this is
                // the mask pass.
                KFilterPass pass{{true, m_Key, false}, {}};
                filtered(m_MainDC, &r, pass);
            } else {
                plain(m_MainDC, &r);
            }
        }
        if (m_MaskDC) {
            m_MaskPass = true;
            // The mask is filtered even without a key, so that the filter can treat the records as
            // coverage. It gets a fresh pass, so no state carries over from the colour run.
            KFilterPass pass{{m_KeySet, m_Key, true}, {}};
            filtered(m_MaskDC, &r, pass);
            m_MaskPass = false;
        }
    }
    // Also undoes the objects, colours and mapping that the played records left selected. If
    // SaveDC had failed, its 0 makes RestoreDC fail and the error is reported here.
    if (m_MainDC)
        Check(RestoreDC(m_MainDC, savedMain), kErrorRestoreDC);
    if (m_MaskDC)
        Check(RestoreDC(m_MaskDC, savedMask), kErrorRestoreDC);
}

// Enhanced metafiles are scaled into the rectangle by GDI itself, so no mapping is set for them.
void QRVGraphicsContext::PlayEnhMetaFile(HENHMETAFILE metafile, const QRVRect* rect) {
    PlayKeyed(
        rect, false, [&](HDC dc, const RECT* r) { ::PlayEnhMetaFile(dc, metafile, r); },
        [&](HDC dc, const RECT* r, KFilterPass& pass) {
            EnumEnhMetaFile(dc, metafile, &PlayFilteredEnhRecord, &pass, r);
        });
}

// Old-style metafiles take no rectangle when played, so PlayKeyed has to set the mapping and both
// calls leave r unused.
void QRVGraphicsContext::PlayMetaFile(HMETAFILE metafile, const QRVRect* rect) {
    PlayKeyed(
        rect, true, [&](HDC dc, const RECT*) { ::PlayMetaFile(dc, metafile); },
        [&](HDC dc, const RECT*, KFilterPass& pass) {
            EnumMetaFile(dc, metafile, &PlayFilteredRecord, reinterpret_cast<LPARAM>(&pass));
        });
}
