/*
 * Keeps a monochrome bitmap selected into a memory DC that serves as its own context's mask, and
 * combines that bitmap into another context's mask with SRCAND.
 */
#include "objects/QRVMaskBitmap.h"

QRVMaskBitmap::QRVMaskBitmap(int32_t width, int32_t height) : m_Width(width), m_Height(height) {
    if (width <= 0 || height <= 0)
        return;
    m_DC = CreateCompatibleDC(HDC());
    if (!m_DC)
        return;
    m_Bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    if (!m_Bitmap)
        return;
    m_Previous = SelectObject(m_DC, m_Bitmap);
    // CreateBitmap without initial bits leaves the pixels undefined.
    PatBlt(m_DC, 0, 0, width, height, BLACKNESS);
    m_Context = new QRVGraphicsContext(HDC());
    m_Context->SetMaskDC(m_DC);
}

QRVMaskBitmap::~QRVMaskBitmap() {
    delete m_Context;
    // A bitmap still selected into a DC cannot be deleted.
    if (m_DC && m_Previous)
        SelectObject(m_DC, m_Previous);
    if (m_Bitmap)
        DeleteObject(m_Bitmap);
    if (m_DC)
        DeleteDC(m_DC);
}

void QRVMaskBitmap::CutMask(QRVGraphicsContext& target, const QRVRect& dest) {
    if (!m_Context || !target.GetMaskDC())
        return;
    m_Context->BlitMask(target, QRVRect(0, 0, m_Width, m_Height), dest, SRCAND);
}
