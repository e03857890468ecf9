/*
 * Owns a 1-bit bitmap selected into a memory DC, reports a failure to create either one and
 * carries on, and hands out a context that draws into that DC.
 */
#include "fx/QRVMaskBitmap.h"

#include "interfaces/QRVApp.h"
#include "render/QRVGraphicsContext.h"

namespace {

void Report(int32_t code) {
    if (g_pQRVApp)
        g_pQRVApp->ReportError(code);
}

} // namespace

QRVMaskBitmap::QRVMaskBitmap(int32_t width, int32_t height) {
    m_Bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    if (!m_Bitmap)
        Report(QRVGraphicsContext::kErrorBitmap);
    HDC screen = ::GetDC(HWND());
    m_DC = CreateCompatibleDC(screen);
    if (!m_DC)
        Report(QRVGraphicsContext::kErrorMemoryDC);
    ReleaseDC(HWND(), screen);
    if (m_DC && m_Bitmap)
        m_Previous = SelectObject(m_DC, m_Bitmap);
}

QRVMaskBitmap::~QRVMaskBitmap() {
    // The context goes first, as it was given the DC. The bitmap is selected out before it is
    // deleted, since GDI does not delete one that is still selected.
    m_Context.reset();
    if (m_DC) {
        if (m_Previous)
            SelectObject(m_DC, m_Previous);
        DeleteDC(m_DC);
    }
    if (m_Bitmap)
        DeleteObject(m_Bitmap);
}

QRVGraphicsContext* QRVMaskBitmap::GetContext() {
    if (!m_Context) {
        m_Context = std::make_unique<QRVGraphicsContext>(HDC());
        m_Context->SetMaskDC(m_DC);
    }
    return m_Context.get();
}
