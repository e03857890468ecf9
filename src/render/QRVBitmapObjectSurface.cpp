/*
 * Keeps an off-screen bitmap with an optional 1-bit mask, either as device bitmaps or as DIB
 * sections whose bits can be addressed directly. ChooseKind settles the form and depth, Build
 * creates the bitmaps, and GetContext selects them into memory DCs until ReleaseContext. For raw
 * pixels, LockBits hands out a DIB's own bits, while a device bitmap is copied into temporary
 * sections that UnlockBits can write back. Bounds are in drawing coordinates but bitmap pixels
 * start at 0, 0, so the context's origin has to follow the bounds.
 */
#include "render/QRVBitmapObjectSurface.h"

#include "render/QRVClipSaver.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVPalette.h"
#include "render/QRVRenderServices.h"
#include "render/QRVSurfaceOwner.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t ScreenDepth() {
    HDC screen = GetDC(HWND());
    const int32_t depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(HWND(), screen);
    return depth;
}

// The header with its colour table in one block, as a DIB section is made from.
std::vector<uint8_t> MakeHeader(int32_t width, int32_t height, int32_t depth) {
    const QRVPalette* palette = depth == 8 ? QRVApplicationPalette() : nullptr;
    const int32_t colours = depth == 1 ? 2 : (palette ? std::min(palette->GetCount(), 256) : 0);
    // Room for at least one colour even when there is no table, so the block is never smaller than
    // a BITMAPINFO.
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * std::max(colours, 1));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // A negative height stores the rows top-down, so the first byte belongs to the top row.
    header->biHeight = -height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(depth);
    header->biCompression = BI_RGB;
    header->biClrUsed = static_cast<DWORD>(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
    // Entry 0 is already black because the vector starts zeroed; entry 1 becomes white.
    if (depth == 1)
        table[1] = RGBQUAD{255, 255, 255, 0};
    else if (palette)
        std::memcpy(table, palette->GetEntries(), sizeof(RGBQUAD) * colours);
    return block;
}

HBITMAP MakeSection(const std::vector<uint8_t>& header, uint8_t*& bits) {
    HDC screen = GetDC(HWND());
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(header.data()),
                                       DIB_RGB_COLORS, &pixels, HANDLE(), 0);
    ReleaseDC(HWND(), screen);
    bits = static_cast<uint8_t*>(pixels);
    if (!section)
        QRVReportDrawingError(QRVGraphicsContext::kErrorBitmap);
    return section;
}

void FillBlack(HBITMAP bitmap, int32_t width, int32_t height) {
    // A null bitmap is skipped, so callers can pass on the result of a failed creation.
    if (!bitmap)
        return;
    HDC dc = CreateCompatibleDC(HDC());
    if (!dc) {
        QRVReportDrawingError(QRVGraphicsContext::kErrorMemoryDC);
        return;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, BLACKNESS);
    SelectObject(dc, previous);
    DeleteDC(dc);
}

// The caller must keep previous, the object that the bitmap displaced, because DeleteMemoryDC
// needs it to undo the selection.
HDC MakeMemoryDC(HBITMAP bitmap, HGDIOBJ& previous) {
    HDC dc = CreateCompatibleDC(HDC());
    if (!dc) {
        QRVReportDrawingError(QRVGraphicsContext::kErrorMemoryDC);
        return dc;
    }
    previous = SelectObject(dc, bitmap);
    return dc;
}

void DeleteMemoryDC(HDC& dc, HGDIOBJ& previous) {
    if (!dc)
        return;
    // A bitmap must not be deleted while it is selected into a DC, so the earlier object goes back
    // before the DC is deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    dc = HDC();
    previous = HGDIOBJ();
}

} // namespace

QRVRect QRVBitmapObjectSurface::SizedBounds(const QRVRect& rect) {
    QRVRect sized = rect;
    if (sized.right < sized.left) {
        sized.right = 1;
        sized.bottom = 1;
    }
    return sized;
}

QRVBitmapObjectSurface::QRVBitmapObjectSurface(const QRVRect& bounds, bool hasMask, bool forceDib,
                                               QRVSurfaceOwner* ownerView, QRVDrawingSurface* parent)
    : QRVObjectSurface(parent), m_ownerView(ownerView), m_hasMask(hasMask) {
    m_bounds = SizedBounds(bounds);
    m_depth = ownerView ? ownerView->GetViewDepth() : ScreenDepth();
    ChooseKind(forceDib);
    Build();
}

QRVBitmapObjectSurface::QRVBitmapObjectSurface(const QRVRect& bounds, QRVDrawingSurface* parent)
    : QRVObjectSurface(parent), m_ownerView(nullptr) {
    m_bounds = SizedBounds(bounds);
    m_depth = ScreenDepth();
}

// Stores the settings without building, so that a derived class can call ChooseKind and Build from
// its own constructor.
QRVBitmapObjectSurface::QRVBitmapObjectSurface(const QRVRect& bounds, bool hasMask, bool isDib, int32_t depth,
                                               QRVSurfaceOwner* ownerView, QRVDrawingSurface* parent)
    : QRVObjectSurface(parent), m_ownerView(ownerView), m_isDib(isDib), m_hasMask(hasMask), m_depth(depth) {
    m_bounds = SizedBounds(bounds);
}

QRVBitmapObjectSurface::~QRVBitmapObjectSurface() {
    DeleteLockCopies();
    DeleteBitmaps();
}

void QRVBitmapObjectSurface::ChooseKind(bool forceDib) {
    // A device bitmap takes the screen's depth, so a request for another depth has to become a
    // DIB.
    m_isDib =
        m_isDib || forceDib || (m_ownerView && m_ownerView->UsesDibSurfaces()) || m_depth != ScreenDepth();
    if (!m_isDib)
        return;
    // DIBs are kept at 24 or 8 bits: 16 and 32 become 24, 4 becomes 8, and 8 stays.
    if (m_depth > 8)
        m_depth = 24;
    else if (m_depth < 8)
        m_depth = 8;
}

void QRVBitmapObjectSurface::DeleteBitmaps() {
    // The context and its DCs go first, since they hold the bitmaps selected.
    ReleaseContext();
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_mask)
        DeleteObject(m_mask);
    m_bitmap = HBITMAP();
    m_mask = HBITMAP();
    // The pixels belong to the DIB sections, so these pointers are dead once the bitmaps are
    // deleted.
    m_bits = nullptr;
    m_maskBits = nullptr;
    m_header.clear();
    m_maskHeader.clear();
}

void QRVBitmapObjectSurface::Build() {
    DeleteBitmaps();
    // GetBounds is virtual, and an override may answer a smaller size than m_bounds.
    const QRVRect size = GetBounds();
    if (m_isDib)
        BuildDibSections(size.GetWidth(), size.GetHeight());
    else
        BuildDeviceBitmaps(size.GetWidth(), size.GetHeight());
    // The new bitmaps hold only black, so the whole surface needs painting again.
    InvalidateAll();
}

void QRVBitmapObjectSurface::BuildDeviceBitmaps(int32_t width, int32_t height) {
    HDC screen = GetDC(HWND());
    m_bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(HWND(), screen);
    if (!m_bitmap)
        QRVReportDrawingError(QRVGraphicsContext::kErrorBitmap);
    FillBlack(m_bitmap, width, height);
    if (!m_hasMask)
        return;
    m_mask = CreateBitmap(width, height, 1, 1, nullptr);
    FillBlack(m_mask, width, height);
}

void QRVBitmapObjectSurface::BuildDibSections(int32_t width, int32_t height) {
    // A DIB section cannot have an empty side. The handles, bit pointers and headers stay as
    // DeleteBitmaps left them.
    if (width == 0 || height == 0)
        return;
    m_header = MakeHeader(width, height, m_depth);
    m_bitmap = MakeSection(m_header, m_bits);
    FillBlack(m_bitmap, width, height);
    if (!m_hasMask)
        return;
    m_maskHeader = MakeHeader(width, height, 1);
    m_mask = MakeSection(m_maskHeader, m_maskBits);
    FillBlack(m_mask, width, height);
}

// The context is made on first use and kept until ReleaseContext; the pointer must not be used
// after that.
QRVGraphicsContext* QRVBitmapObjectSurface::GetContext() {
    if (!m_context) {
        m_bitmapDC = MakeMemoryDC(m_bitmap, m_previousBitmap);
        m_context = std::make_unique<QRVGraphicsContext>(m_bitmapDC, this);
        // With bounds starting at 100, 50, the drawing point 100, 50 falls on bitmap pixel 0, 0.
        m_context->SetOrigin(m_bounds.left, m_bounds.top);
        if (m_hasMask && m_mask) {
            m_maskDC = MakeMemoryDC(m_mask, m_previousMask);
            m_context->SetMaskDC(m_maskDC);
        }
    }
    // Selected on every call, not just on creation, so that a context kept for long follows a
    // change of palette.
    if (QRVPalette* palette = QRVApplicationPalette())
        m_context->SelectPalette(palette->GetHandle());
    return m_context.get();
}

void QRVBitmapObjectSurface::ReleaseContext() {
    // The context draws through the two DCs, so it is destroyed before them.
    m_context.reset();
    DeleteMemoryDC(m_bitmapDC, m_previousBitmap);
    DeleteMemoryDC(m_maskDC, m_previousMask);
}

void QRVBitmapObjectSurface::MoveTo(const POINT& point) {
    Move(point.x, point.y, false);
}

void QRVBitmapObjectSurface::Move(int32_t x, int32_t y, bool notify) {
    // The parent gets both the old and the new place, so the area left behind is repainted as
    // well.
    if (notify && m_parent)
        m_parent->AddDirtyRect(m_bounds);
    if (m_context)
        m_context->SetOrigin(x, y);
    QRVDrawingSurface::MoveTo(POINT{x, y});
    if (notify && m_parent)
        m_parent->AddDirtyRect(m_bounds);
}

void QRVBitmapObjectSurface::SetBounds(const QRVRect& rect) {
    Resize(rect);
}

void QRVBitmapObjectSurface::Resize(const QRVRect& rect) {
    // Equal bounds keep the pixels. A different rect, even of the same size, rebuilds the bitmaps
    // and loses what was drawn.
    if (rect == m_bounds)
        return;
    m_bounds = SizedBounds(rect);
    Build();
    if (m_context)
        m_context->SetOrigin(m_bounds.left, m_bounds.top);
}

void QRVBitmapObjectSurface::LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header,
                                      QRVRect& rect) {
    // GDI batches its calls, so pending drawing must reach the bitmap before the bits are touched
    // directly.
    GdiFlush();
    // A DIB is not copied: writes through the pointers take effect at once, and UnlockBits has
    // nothing to do.
    if (m_isDib) {
        *bits = m_bits;
        if (maskBits)
            *maskBits = m_maskBits;
        *header = Header(m_header);
        rect = m_bounds;
        return;
    }
    LockDeviceBits(rect, true, m_hasMask);
    *bits = m_imageCopy.bits;
    *header = Header(m_imageCopy.header);
    if (maskBits)
        *maskBits = m_maskCopy.bits;
}

void QRVBitmapObjectSurface::LockMaskBits(uint8_t** maskBits, BITMAPINFOHEADER** maskHeader, QRVRect& rect) {
    GdiFlush();
    if (m_isDib) {
        *maskBits = m_maskBits;
        *maskHeader = Header(m_maskHeader);
        rect = m_bounds;
        return;
    }
    *maskBits = nullptr;
    *maskHeader = nullptr;
    if (!m_hasMask)
        return;
    LockDeviceBits(rect, false, true);
    *maskBits = m_maskCopy.bits;
    *maskHeader = Header(m_maskCopy.header);
}

void QRVBitmapObjectSurface::LockDeviceBits(QRVRect& rect, bool image, bool mask) {
    // Only one lock is held at a time. Locking again without UnlockBits drops the earlier copies
    // and the edits in them.
    DeleteLockCopies();
    // Rows of 16-bit copies of an odd width one past a multiple of four come out one pixel short on some
    // display drivers; the copy is made one pixel wider, but never wider than the bitmap.
    QRVRect wanted = rect;
    // A width of 5 becomes 6; the intersection below takes the extra column away again where the
    // bitmap ends.
    if (m_depth == 16 && wanted.GetWidth() % 4 == 1)
        ++wanted.right;
    QRVRect inside;
    // Without an overlap the rect comes back as the intersection and no copy is made.
    if (!inside.SetIntersection(wanted, m_bounds)) {
        rect = inside;
        return;
    }
    rect = inside;
    // Turns drawing coordinates into bitmap pixels: with bounds from 100, a left side of 130 is
    // column 30. CopyBack uses the same rect later.
    m_lockedRect = inside.GetTranslated(-m_bounds.left, -m_bounds.top);
    // BitBlt converts between depths, so a 16-bit or 32-bit bitmap is handed out as 24-bit pixels.
    const int32_t copyDepth = m_depth > 8 ? 24 : 8;
    // A bitmap can be selected into only one DC at a time, so the DCs of a live context are
    // borrowed. DCs made here are deleted again after the copy.
    const bool ownDC = !m_bitmapDC;
    if (ownDC) {
        m_bitmapDC = MakeMemoryDC(m_bitmap, m_previousBitmap);
        if (m_hasMask && m_mask)
            m_maskDC = MakeMemoryDC(m_mask, m_previousMask);
    }
    if (image)
        CopyOut(m_imageCopy, m_bitmapDC, m_lockedRect, copyDepth);
    if (mask && m_mask)
        CopyOut(m_maskCopy, m_maskDC, m_lockedRect, 1);
    if (ownDC && !m_context) {
        DeleteMemoryDC(m_bitmapDC, m_previousBitmap);
        DeleteMemoryDC(m_maskDC, m_previousMask);
    }
}

bool QRVBitmapObjectSurface::CopyOut(BitsCopy& copy, HDC source, const QRVRect& rect, int32_t depth) {
    copy.header = MakeHeader(rect.GetWidth(), rect.GetHeight(), depth);
    copy.section = MakeSection(copy.header, copy.bits);
    if (!copy.section)
        return false;
    copy.dc = MakeMemoryDC(copy.section, copy.previous);
    // The section stays in the copy when it gets no DC; DeleteCopy frees it later.
    if (!copy.dc)
        return false;
    if (depth == 8)
        if (QRVPalette* palette = QRVApplicationPalette())
            ::SelectPalette(copy.dc, palette->GetHandle(), TRUE);
    if (!BitBlt(copy.dc, 0, 0, rect.GetWidth(), rect.GetHeight(), source, rect.left, rect.top, SRCCOPY))
        QRVReportDrawingError(QRVGraphicsContext::kErrorBitBlt);
    return true;
}

void QRVBitmapObjectSurface::CopyBack(const BitsCopy& copy, HDC target) {
    // A copy that was not made, such as the image after LockMaskBits, has no DC and is skipped.
    if (!copy.dc || !target)
        return;
    if (!BitBlt(target, m_lockedRect.left, m_lockedRect.top, m_lockedRect.GetWidth(),
                m_lockedRect.GetHeight(), copy.dc, 0, 0, SRCCOPY))
        QRVReportDrawingError(QRVGraphicsContext::kErrorBitBlt);
}

void QRVBitmapObjectSurface::DeleteCopy(BitsCopy& copy) {
    DeleteMemoryDC(copy.dc, copy.previous);
    if (copy.section)
        DeleteObject(copy.section);
    // Clears the handles, so that a second call finds nothing to delete.
    copy = BitsCopy();
}

void QRVBitmapObjectSurface::DeleteLockCopies() {
    DeleteCopy(m_imageCopy);
    DeleteCopy(m_maskCopy);
}

void QRVBitmapObjectSurface::UnlockBits(bool writeBack) {
    if (m_isDib)
        return;
    // Without writeBack the edits are dropped along with the copies.
    if (writeBack && (m_imageCopy.dc || m_maskCopy.dc)) {
        HGDIOBJ previousBitmap = HGDIOBJ(), previousMask = HGDIOBJ();
        // Uses the context's DC if there is one, since the bitmap is already selected there.
        // Otherwise a temporary DC serves, which the comparison with the member below recognises
        // and deletes.
        HDC bitmapDC = m_bitmapDC ? m_bitmapDC : MakeMemoryDC(m_bitmap, previousBitmap);
        CopyBack(m_imageCopy, bitmapDC);
        if (m_mask) {
            HDC maskDC = m_maskDC ? m_maskDC : MakeMemoryDC(m_mask, previousMask);
            CopyBack(m_maskCopy, maskDC);
            if (maskDC != m_maskDC)
                DeleteMemoryDC(maskDC, previousMask);
        }
        if (bitmapDC != m_bitmapDC)
            DeleteMemoryDC(bitmapDC, previousBitmap);
    }
    DeleteLockCopies();
}

void QRVBitmapObjectSurface::DrawTo(const QRVRect& source, const QRVRect& dest,
                                    QRVGraphicsContext* secondMask, QRVGraphicsContext* target,
                                    int32_t transparency) {
    if (!target && m_parent)
        target = m_parent->GetContext();
    if (!target)
        return;
    QRVGraphicsContext* own = GetContext();
    {
        // The inner block ends the saver's life before ReleaseContext destroys the context it
        // refers to.
        QRVClipSaver keep(*own);
        // Transparency is the reverse of the opacity that BlendBlit takes: 0 copies plainly, and
        // 55 blends at 200.
        if (transparency == 0)
            own->Blit(*target, secondMask, source, dest);
        else
            own->BlendBlit(*target, secondMask, source, dest, 255 - transparency);
    }
    // A pointer that a caller got from GetContext before this draw is no longer valid; the next
    // GetContext makes a new context.
    ReleaseContext();
}
