// A scratch bitmap compatible with a reference DC, in its own memory DC, with a graphics context on it.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>
#include <memory>

class QRVGraphicsContext;

class QRVOffscreenBitmap {
public:
    // The reference is the screen DC when none is given. The application's palette is selected into the
    // context when there is one.
    QRVOffscreenBitmap(int32_t width, int32_t height, HDC reference = HDC());
    virtual ~QRVOffscreenBitmap();
    QRVOffscreenBitmap(const QRVOffscreenBitmap&) = delete;
    QRVOffscreenBitmap& operator=(const QRVOffscreenBitmap&) = delete;

    bool IsValid() const { return m_DC && m_Bitmap; }
    HDC GetDC() const { return m_DC; }
    HBITMAP GetBitmap() const { return m_Bitmap; }
    QRVGraphicsContext* GetContext() const { return m_Context.get(); }

protected:
    // Takes a bitmap made by the subclass (null when it failed, already reported) into a memory DC
    // compatible with the reference.
    QRVOffscreenBitmap(HBITMAP bitmap, HDC reference);

private:
    void SelectInto(HDC reference);

    HBITMAP m_Bitmap = HBITMAP();
    HDC m_DC = HDC();
    HGDIOBJ m_PreviousBitmap = HGDIOBJ();
    std::unique_ptr<QRVGraphicsContext> m_Context;
};
