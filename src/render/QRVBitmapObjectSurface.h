// A drawing surface with a bitmap of its own (a device-dependent bitmap or a DIB section, with an optional
// 1-bit mask), the graphics context on it and the bit locking that context asks for.
#pragma once

#include "render/QRVObjectSurface.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVGraphicsContext;
class QRVSurfaceOwner;

class QRVBitmapObjectSurface : public QRVObjectSurface {
public:
    QRVBitmapObjectSurface(const QRVRect& bounds, bool hasMask, bool forceDib, QRVSurfaceOwner* ownerView,
                           QRVDrawingSurface* parent);
    // Makes neither bitmap nor mask until Resize.
    QRVBitmapObjectSurface(const QRVRect& bounds, QRVDrawingSurface* parent);
    ~QRVBitmapObjectSurface() override;

    void MoveTo(const POINT& point) override;
    void SetBounds(const QRVRect& rect) override;
    QRVGraphicsContext* GetContext() override;
    int32_t GetDepth() override { return m_depth; }
    void LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header, QRVRect& rect) override;
    void LockMaskBits(uint8_t** maskBits, BITMAPINFOHEADER** maskHeader, QRVRect& rect) override;
    void UnlockBits(bool writeBack) override;
    QRVRect ScrollRect(const QRVRect& rect, int32_t, int32_t) override { return rect; }
    void DrawTo(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* secondMask,
                QRVGraphicsContext* target, int32_t transparency) override;
    // The bitmaps stay; the context and the memory DCs go.
    virtual void ReleaseContext();
    // The size the bitmaps are made at.
    virtual QRVRect GetBounds() const { return m_bounds; }

    // With notify, the parent repaints where the surface was and where it is now.
    void Move(int32_t x, int32_t y, bool notify);
    void Resize(const QRVRect& rect);

    bool IsDibSection() const { return m_isDib; }
    bool HasMask() const { return m_hasMask; }
    HBITMAP GetBitmap() const { return m_bitmap; }

protected:
    // For surfaces whose depth is chosen by the caller; the bitmaps are built by the subclass.
    QRVBitmapObjectSurface(const QRVRect& bounds, bool hasMask, bool isDib, int32_t depth,
                           QRVSurfaceOwner* ownerView, QRVDrawingSurface* parent);
    void ChooseKind(bool forceDib);
    void Build();
    static QRVRect SizedBounds(const QRVRect& rect);

    QRVSurfaceOwner* m_ownerView;

private:
    struct BitsCopy {
        HBITMAP section = HBITMAP();
        HDC dc = HDC();
        HGDIOBJ previous = HGDIOBJ();
        uint8_t* bits = nullptr;
        std::vector<uint8_t> header;
    };

    void DeleteBitmaps();
    void BuildDeviceBitmaps(int32_t width, int32_t height);
    void BuildDibSections(int32_t width, int32_t height);
    void LockDeviceBits(QRVRect& rect, bool image, bool mask);
    bool CopyOut(BitsCopy& copy, HDC source, const QRVRect& rect, int32_t depth);
    void CopyBack(const BitsCopy& copy, HDC target);
    static void DeleteCopy(BitsCopy& copy);
    void DeleteLockCopies();
    BITMAPINFOHEADER* Header(std::vector<uint8_t>& block) const {
        return block.empty() ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    }

    HDC m_bitmapDC = HDC();
    HBITMAP m_bitmap = HBITMAP();
    HGDIOBJ m_previousBitmap = HGDIOBJ();
    HDC m_maskDC = HDC();
    HBITMAP m_mask = HBITMAP();
    HGDIOBJ m_previousMask = HGDIOBJ();
    bool m_isDib = false;
    bool m_hasMask = false;
    int32_t m_depth = 24;
    std::unique_ptr<QRVGraphicsContext> m_context;
    uint8_t* m_bits = nullptr;
    std::vector<uint8_t> m_header;
    uint8_t* m_maskBits = nullptr;
    std::vector<uint8_t> m_maskHeader;
    BitsCopy m_imageCopy;
    BitsCopy m_maskCopy;
    // Relative to the bounds' top-left.
    QRVRect m_lockedRect;
};
