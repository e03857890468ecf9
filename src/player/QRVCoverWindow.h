// The cover: the publication's cover picture in a topmost window of its own while the publication loads.
#pragma once

#include "foundation/QRVRect.h"
#include "platform/WinUser.h"

#include <cstdint>
#include <memory>

class QRVInternalImage;
class QRVPalette;

class QRVCoverWindow {
public:
    static constexpr const char* kClassName = "QRVCOVER";

    // Shows the picture of the resource centred on the screen; without a picture that can be locked, or
    // a window, the cover exists without a window.
    QRVCoverWindow(HINSTANCE instance, uint32_t resource);
    ~QRVCoverWindow();
    QRVCoverWindow(const QRVCoverWindow&) = delete;
    QRVCoverWindow& operator=(const QRVCoverWindow&) = delete;

    HWND GetWindow() const { return m_Window; }
    // The picture and its rectangle, drawn through the window procedure.
    void Paint(HDC dc, const RECT& paintRect);

private:
    static LRESULT CALLBACK CoverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void MakePalette();

    std::unique_ptr<QRVInternalImage> m_Picture;
    HWND m_Window;
    QRVRect m_PictureRect;
    std::unique_ptr<QRVPalette> m_Palette;
    bool m_Locked = false;
};
