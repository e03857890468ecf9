/*
 * Makes a memory DC with a bitmap selected into it and a graphics context on top, and takes them
 * apart context first, bitmap last. A failed bitmap or DC is reported and leaves its handle null,
 * which IsValid shows.
 */
#include "render/QRVOffscreenBitmap.h"

#include "render/QRVGraphicsContext.h"
#include "render/QRVPalette.h"
#include "render/QRVRenderServices.h"

QRVOffscreenBitmap::QRVOffscreenBitmap(int32_t width, int32_t height, HDC reference) {
    const bool screen = !reference;
    HDC ref = screen ? ::GetDC(HWND()) : reference;
    m_Bitmap = CreateCompatibleBitmap(ref, width, height);
    if (!m_Bitmap)
        QRVReportDrawingError(QRVGraphicsContext::kErrorBitmap);
    SelectInto(ref);
    if (screen)
        ReleaseDC(HWND(), ref);
}

QRVOffscreenBitmap::QRVOffscreenBitmap(HBITMAP bitmap, HDC reference) : m_Bitmap(bitmap) {
    SelectInto(reference);
}

void QRVOffscreenBitmap::SelectInto(HDC reference) {
    m_DC = CreateCompatibleDC(reference);
    if (!m_DC) {
        QRVReportDrawingError(QRVGraphicsContext::kErrorMemoryDC);
        return;
    }
    if (m_Bitmap)
        m_PreviousBitmap = SelectObject(m_DC, m_Bitmap);
    m_Context = std::make_unique<QRVGraphicsContext>(m_DC);
    if (QRVPalette* palette = QRVApplicationPalette())
        m_Context->SelectPalette(palette->GetHandle());
}

QRVOffscreenBitmap::~QRVOffscreenBitmap() {
    // The context was made on the DC, so it goes first.
    m_Context.reset();
    if (m_DC) {
        // GDI does not delete a bitmap still selected into a DC, so the earlier one is put back.
        if (m_PreviousBitmap)
            SelectObject(m_DC, m_PreviousBitmap);
        DeleteDC(m_DC);
    }
    if (m_Bitmap)
        DeleteObject(m_Bitmap);
}
