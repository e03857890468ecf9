// A run view without a window for the fuzz targets: it gives the page a screen buffer of bounded size, so
// the page's graphical objects derive their flags, build their surfaces, draw and answer the pointer as on
// a screen, and it keeps nothing after the page is left.
#pragma once

#include "foundation/QRVRect.h"
#include "model/QRVPageInstance.h"
#include "player/QRVRunView.h"
#include "render/QRVScreenBuffer.h"

#include <algorithm>
#include <cstdint>
#include <memory>

class FuzzRunView : public QRVRunView {
public:
    // Pages beyond this size are drawn over this much of them only: the bytes choose the page's rectangle.
    static constexpr int32_t kMaxSide = 640;
    static constexpr int32_t kDefaultSide = 320;

    FuzzRunView() : QRVRunView(1) {}

    void ShowPageInstance(QRVPageInstance& instance) override {
        const QRVRect& design = instance.GetPageRect();
        m_pageDesignRect = QRVRect(0, 0, Side(design.right), Side(design.bottom));
        m_pageArea = m_pageDesignRect;
        if (!m_screenBuffer)
            m_screenBuffer = std::make_unique<QRVScreenBuffer>(this, m_pageArea, false);
        QRVRunView::ShowPageInstance(instance);
    }

    // A page without a size of its own is shown at a small one, so that its objects still draw.
    static int32_t Side(int32_t designed) {
        return designed <= 0 ? kDefaultSide : std::min(designed, kMaxSide);
    }

    // Repaints the whole page into the screen buffer, through every object's drawing.
    void DrawPage() {
        if (!m_screenBuffer)
            return;
        m_screenBuffer->InvalidateAll();
        m_screenBuffer->Flush();
    }

    // The pointer over a few places of the page with each button, as a user would use it.
    void Poke() {
        const int32_t width = m_pageArea.GetWidth(), height = m_pageArea.GetHeight();
        const POINT places[] = {{width / 4, height / 4}, {width / 2, height / 2}, {width - 1, height - 1}};
        for (const POINT& place : places) {
            DispatchMouseMove(place);
            for (uint32_t code : {2u, 8u, 3u, 4u, 5u, 6u, 7u})
                DispatchMouseAction(code);
            DispatchKeyAction(9, 'A', 0);
        }
        DispatchMouseMove(POINT{width / 2 + 10, height / 2 - 10});
        DispatchMouseAction(3);
        DrawPage();
    }
};
