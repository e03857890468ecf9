/*
 * Shows a picture in a centred, topmost popup window. The constructor locks the picture to learn
 * its size, creates the window and forces a first paint, which reaches Paint through the window
 * procedure and the shared g_cover pointer. The picture stays locked until the destructor, since
 * every paint draws from it.
 */
#include "player/QRVCoverWindow.h"

#include "platform/WinGdi.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVImageLoadParams.h"
#include "render/QRVInternalImage.h"
#include "render/QRVPalette.h"

#include <algorithm>
#include <vector>

namespace {

// The one cover of the run, which the window procedure draws.
QRVCoverWindow* g_cover = nullptr;

bool screenIsPaletteBased() {
    HDC screen = GetDC(HWND());
    const bool palette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(HWND(), screen);
    return palette;
}

} // namespace

QRVCoverWindow::QRVCoverWindow(HINSTANCE instance, uint32_t resource) {
    // Set before the window exists, because the procedure finds the object through this pointer as
    // soon as painting starts.
    g_cover = this;
    m_Picture = std::make_unique<QRVInternalImage>(resource, QRVImageLoadParams());
    if (!m_Picture->Lock())
        return;
    m_Locked = true;
    int32_t width = 0, height = 0, bits = 0;
    m_Picture->GetSize(width, height, bits);
    m_PictureRect = QRVRect(0, 0, width, height);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &QRVCoverWindow::CoverWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    WNDCLASSA existing{};
    // Registering a class name twice fails, so a later cover reuses the class that is already
    // there.
    if (!GetClassInfoA(instance, kClassName, &existing) && !RegisterClassA(&windowClass))
        return;
    // On a screen 1024 wide, a picture 400 wide starts at 512 - 200 = 312.
    const int left = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    m_Window = CreateWindowExA(0, kClassName, "", WS_POPUP, left, top, width, height, HWND(), HMENU(),
                               instance, nullptr);
    if (!m_Window)
        return;
    // The palette has to be ready before UpdateWindow, whose paint already selects it.
    if (screenIsPaletteBased())
        MakePalette();
    ShowWindow(m_Window, SW_SHOW);
    // Sends WM_PAINT straight to the procedure, so the picture appears without waiting for a
    // message loop.
    UpdateWindow(m_Window);
    SetWindowPos(m_Window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

QRVCoverWindow::~QRVCoverWindow() {
    // The window goes first, while the picture it draws is still locked and alive.
    if (m_Window && IsWindow(m_Window))
        DestroyWindow(m_Window);
    if (m_Locked)
        m_Picture->Unlock();
    m_Picture.reset();
    m_Palette.reset();
    // A newer cover may have taken over the pointer, which then must stay.
    if (g_cover == this)
        g_cover = nullptr;
}

void QRVCoverWindow::MakePalette() {
    const BITMAPINFOHEADER* header = m_Picture->GetBitmapInfo();
    if (header && header->biBitCount == 8) {
        // The colour table holds biClrUsed entries (256 when 0); entries past it are black, never read.
        const uint32_t used = header->biClrUsed == 0 ? 256u : std::min<uint32_t>(header->biClrUsed, 256u);
        std::vector<RGBQUAD> entries(256);
        // The colour table starts biSize bytes after the start of the header. With biClrUsed 16,
        // 16 entries are copied and the other 240 stay zero.
        const auto* table =
            reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + header->biSize);
        std::copy(table, table + used, entries.begin());
        m_Palette = std::make_unique<QRVPalette>(entries.data(), 256);
    } else {
        m_Palette = std::make_unique<QRVPalette>();
        m_Palette->LoadDefault();
    }
}

void QRVCoverWindow::Paint(HDC dc, const RECT& paintRect) {
    if (!m_Locked)
        return;
    QRVGraphicsContext context(dc);
    // The palette must be selected and realized before drawing for the picture's colours to map to
    // it.
    if (m_Palette && m_Palette->IsValid()) {
        context.SelectPalette(m_Palette->GetHandle());
        context.RealizePalette();
    }
    m_Picture->Draw(context, m_PictureRect,
                    QRVRect(paintRect.left, paintRect.top, paintRect.right, paintRect.bottom));
    if (m_Palette && m_Palette->IsValid())
        context.ReleasePalette();
}

LRESULT CALLBACK QRVCoverWindow::CoverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // BeginPaint validates the update region even when there is no cover to draw; otherwise
    // Windows would keep generating WM_PAINT.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    if (g_cover)
        g_cover->Paint(dc, paint.rcPaint);
    EndPaint(hwnd, &paint);
    return 0;
}
