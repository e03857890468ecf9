// A 1-bit bitmap of a shape, drawn in white on black through its own context's mask DC, whose coverage
// is combined into another context's mask: what lies outside the shape becomes transparent there.
#pragma once

#include "foundation/QRVRect.h"
#include "platform/WinGdi.h"
#include "render/QRVGraphicsContext.h"

#include <cstdint>

class QRVMaskBitmap {
public:
    // Cleared black; an empty or failed bitmap has no context and cuts nothing.
    QRVMaskBitmap(int32_t width, int32_t height);
    ~QRVMaskBitmap();
    QRVMaskBitmap(const QRVMaskBitmap&) = delete;
    QRVMaskBitmap& operator=(const QRVMaskBitmap&) = delete;

    bool IsValid() const { return m_Context != nullptr; }
    // The shape is drawn here, at (0, 0), with mask pens and brushes.
    QRVGraphicsContext* GetContext() const { return m_Context; }
    // ANDs the bitmap into the target's mask over dest; nothing without a mask DC there.
    void CutMask(QRVGraphicsContext& target, const QRVRect& dest);

private:
    int32_t m_Width, m_Height;
    HDC m_DC = HDC();
    HBITMAP m_Bitmap = HBITMAP();
    HGDIOBJ m_Previous = HGDIOBJ();
    QRVGraphicsContext* m_Context = nullptr;
};
