// A 1-bit bitmap in a memory DC with a graphics context that draws only into it: white where something was
// drawn (revealed), black elsewhere.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>
#include <memory>

class QRVGraphicsContext;

class QRVMaskBitmap {
public:
    // Creation failures are reported to the application (codes 9 and 10); drawing then does nothing.
    QRVMaskBitmap(int32_t width, int32_t height);
    ~QRVMaskBitmap();
    QRVMaskBitmap(const QRVMaskBitmap&) = delete;
    QRVMaskBitmap& operator=(const QRVMaskBitmap&) = delete;

    // Made on first use; its mask DC is the bitmap's DC and it has no main DC.
    QRVGraphicsContext* GetContext();
    HDC GetDC() const { return m_DC; }
    HBITMAP GetBitmap() const { return m_Bitmap; }

private:
    HBITMAP m_Bitmap = HBITMAP();
    HDC m_DC = HDC();
    HGDIOBJ m_Previous = HGDIOBJ();
    std::unique_ptr<QRVGraphicsContext> m_Context;
};
