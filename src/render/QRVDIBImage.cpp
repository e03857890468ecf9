/*
 * Maps between a destination rectangle and a picture's source rectangle, in both directions. Draw
 * turns the placement mode into one or more pairs of source and destination pieces and hands each
 * to DrawDIB, which converts the rows for GDI and chooses masked or plain output. HitTest takes a
 * point back through the same placement and leaves the verdict to HitTestPixel, so a change to one
 * mode's geometry belongs in both switches. The pixels and the mask come from the subclass through
 * GetDIB and GetMaskDIB, fetched afresh on each call.
 */
#include "render/QRVDIBImage.h"

#include "render/QRVClipSaver.h"
#include "render/QRVDIB.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVPalette.h"
#include "render/QRVRenderServices.h"

#include <algorithm>
#include <cstring>

namespace {

// An inverted rectangle counts as empty too.
bool IsEmptyRect(const QRVRect& r) {
    return r.GetWidth() <= 0 || r.GetHeight() <= 0;
}

// The comparisons are strict, so rectangles that merely share an edge do not intersect.
bool Intersects(const QRVRect& a, const QRVRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Centring gaps of mode 3, truncated toward zero.
void CentreGaps(const QRVRect& dest, const QRVRect& source, int32_t& gx, int32_t& gy) {
    gx = (dest.GetWidth() - source.GetWidth()) / 2;
    gy = (dest.GetHeight() - source.GetHeight()) / 2;
}

} // namespace

// In a bottom-up bitmap the rows count from the bottom: with a height of 100, picture rows 10 to
// 30 become 70 to 90. A negative height marks a top-down bitmap, whose rows already count from the
// top.
QRVRect QRVDIBImage::ToGdiSource(const QRVRect& source, const BITMAPINFOHEADER& header) {
    if (header.biHeight < 0)
        return source;
    const int32_t height = header.biHeight;
    return QRVRect(source.left, height - source.bottom, source.right, height - source.top);
}

COLORREF QRVDIBImage::KeyOf(const QRVImageLoadParams& params) {
    switch (params.m_Transparency) {
    case kImageKeyColour:
        return params.m_KeyColour;
    case kImagePaletteIndex:
        // The index is cut to 8 bits, and the added bit keeps index 5 distinct from the colour
        // whose value is 5.
        return QRVPalette::kPaletteIndexBit | (COLORREF(params.m_PaletteIndex) & 0xFF);
    default:
        return kNoKeyColour;
    }
}

// The picture must be loaded, because its header is read without a test; Draw makes that test
// first. A keyed picture whose mask is missing or empty is drawn opaque.
void QRVDIBImage::DrawDIB(QRVGraphicsContext& context, const QRVRect& source, const QRVRect& dest) {
    const QRVDIB* dib = GetDIB();
    const BITMAPINFOHEADER& header = *dib->GetHeader();
    const QRVRect gdi = ToGdiSource(source, header);
    const QRVDIB* mask = IsKeyed() ? GetMaskDIB() : nullptr;
    if (mask && !mask->IsEmpty()) {
        context.DrawMaskedDIB(dest, gdi, &header, mask->GetHeader(), dib->GetBits(), mask->GetBits());
        return;
    }
    context.StretchDIBits(dest, gdi.left, gdi.top, gdi.right, gdi.bottom, &header, dib->GetBits(),
                          DIB_RGB_COLORS, SRCCOPY);
}

// False means that there is no picture to draw. Once there is one the answer is true, even when
// the rectangles or an unknown mode leave nothing to paint.
bool QRVDIBImage::Draw(QRVGraphicsContext& context, const QRVRect& dest, const QRVRect& clip) {
    const QRVDIB* dib = GetDIB();
    if (!dib || dib->IsEmpty())
        return false;
    const QRVRect& s = m_Params.m_Source;
    // An empty source or destination draws nothing: tiling and fitting would divide by it.
    if (IsEmptyRect(s) || IsEmptyRect(dest))
        return true;
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    switch (m_Params.m_DrawMode) {
    case kImageClipped: {
        // Here the picture's origin sits on the destination's corner, so a piece keeps its own
        // offset. With a source from 10 to 80 and a destination 50 wide, the piece is 10 to 50 and
        // lands at dest.left + 10.
        const QRVRect piece(std::max(0, s.left), std::max(0, s.top), std::min(dest.GetWidth(), s.right),
                            std::min(dest.GetHeight(), s.bottom));
        if (!IsEmptyRect(piece))
            DrawDIB(context, piece,
                    QRVRect(dest.left + piece.left, dest.top + piece.top, dest.left + piece.right,
                            dest.top + piece.bottom));
        break;
    }
    case kImageStretched: {
        QRVRect target = dest;
        if (m_Params.m_KeepAspect)
            target.FitAspectRatio(s, true);
        if (!IsEmptyRect(target))
            DrawDIB(context, s, target);
        break;
    }
    case kImageTiled: {
        const int32_t w = s.GetWidth(), h = s.GetHeight();
        // Rounded up so that a partial tile covers the remainder: a width of 100 with tiles of 30
        // gives 4 columns, the last reaching 20 pixels past the destination.
        const int32_t across = (dest.GetWidth() + w - 1) / w, down = (dest.GetHeight() + h - 1) / h;
        // An inverted clip cannot select tiles, so the destination takes its place in the test
        // below.
        const QRVRect limit = clip.right < clip.left ? dest : clip;
        for (int32_t j = 0; j < down; ++j)
            for (int32_t i = 0; i < across; ++i) {
                const QRVRect tile(dest.left + i * w, dest.top + j * h, dest.left + (i + 1) * w,
                                   dest.top + (j + 1) * h);
                if (Intersects(tile, limit)) // tiles outside the clip would draw no pixel
                    DrawDIB(context, s, tile);
            }
        break;
    }
    case kImageCentred: {
        int32_t gx = 0, gy = 0;
        CentreGaps(dest, s, gx, gy);
        // The gap is taken off both sides, so an odd difference leaves one pixel over: 50 source
        // pixels in 101 give a gap of 25 and a target 51 wide. A source larger than the
        // destination gives negative gaps, and the target grows beyond the destination.
        DrawDIB(context, s, QRVRect(dest.left + gx, dest.top + gy, dest.right - gx, dest.bottom - gy));
        break;
    }
    default:
        break;
    }
    return true;
}

// The right and bottom edges are exclusive. A mask bit of 1 is a picture pixel and a hit, 0 is
// transparent; a point inside the source rectangle but outside the mask bitmap has no byte and is
// no hit.
bool QRVDIBImage::HitTestPixel(int32_t x, int32_t y) {
    const QRVRect& s = m_Params.m_Source;
    if (x < s.left || y < s.top || x >= s.right || y >= s.bottom)
        return false;
    const QRVDIB* mask = IsKeyed() ? GetMaskDIB() : nullptr;
    if (!mask || mask->IsEmpty())
        return true;
    int position = 0;
    const uint8_t* byte = mask->GetPixelAddress(x, y, &position);
    return byte && ((*byte >> position) & 1);
}

bool QRVDIBImage::HitTest(int32_t x, int32_t y, const QRVRect& dest) {
    const QRVDIB* dib = GetDIB();
    const QRVRect& s = m_Params.m_Source;
    if (!dib || dib->IsEmpty() || IsEmptyRect(s) || IsEmptyRect(dest))
        return false;
    // Points become the picture pixels drawn under them.
    switch (m_Params.m_DrawMode) {
    case kImageClipped:
        return HitTestPixel(x - dest.left, y - dest.top);
    case kImageStretched: {
        QRVRect target = dest;
        if (m_Params.m_KeepAspect)
            target.FitAspectRatio(s, true);
        if (IsEmptyRect(target))
            return false;
        // 64 bits keep the products below from overflowing.
        const int64_t px = x - target.left, py = y - target.top;
        // Tested before the division, which truncates toward zero and would turn a point just left
        // of the target into column 0. Points past the far edges need no test here, as they scale
        // to s.right or s.bottom and beyond, which HitTestPixel refuses.
        if (px < 0 || py < 0)
            return false;
        return HitTestPixel(s.left + int32_t(px * s.GetWidth() / target.GetWidth()),
                            s.top + int32_t(py * s.GetHeight() / target.GetHeight()));
    }
    case kImageTiled: {
        const int32_t px = x - dest.left, py = y - dest.top;
        if (px < 0 || py < 0)
            return true; // outside every tile
        // The remainder finds the place within one tile: for a source from 10 to 40, a point 65
        // pixels in gives 10 + 65 % 30 = 15.
        return HitTestPixel(s.left + px % s.GetWidth(), s.top + py % s.GetHeight());
    }
    case kImageCentred: {
        int32_t gx = 0, gy = 0;
        CentreGaps(dest, s, gx, gy);
        return HitTestPixel(s.left + x - dest.left - gx, s.top + y - dest.top - gy);
    }
    default:
        return true;
    }
}

void QRVDIBImage::GetSize(int32_t& width, int32_t& height, int32_t& bitCount) {
    const QRVDIB* dib = GetDIB();
    width = dib ? dib->GetWidth() : 0;
    height = dib ? dib->GetHeight() : 0;
    bitCount = dib ? dib->GetBitCount() : 0;
}

bool QRVDIBImage::MatchesPalette() {
    return dibMatchesApplicationPalette(GetDIB());
}

// True also stands for cases where no comparison applies. Otherwise the palette's count decides
// how many entries are compared, so further colours in the table do not matter, nor does the
// reserved byte.
bool dibMatchesApplicationPalette(const QRVDIB* dib) {
    QRVPalette* palette = QRVApplicationPalette();
    if (!dib || dib->GetBitCount() != 8 || !palette || !palette->IsValid())
        return true;
    const int count = palette->GetCount();
    // A table shorter than the palette cannot be compared past its end: no match.
    if (dib->GetColourCount() < count)
        return false;
    const RGBQUAD* table = dib->GetColourTable();
    const RGBQUAD* entries = palette->GetEntries();
    for (int i = 0; i < count; ++i)
        if (table[i].rgbRed != entries[i].rgbRed || table[i].rgbGreen != entries[i].rgbGreen ||
            table[i].rgbBlue != entries[i].rgbBlue)
            return false;
    return true;
}
