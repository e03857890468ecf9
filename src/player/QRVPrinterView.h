// The hidden-sized view a page is rendered in for printing: a run view with its own screen buffer, whose
// objects all draw without the page being entered.
#pragma once

#include "player/QRVRunView.h"

class QRVPrinterView : public QRVRunView {
public:
    static constexpr const char* kClassName = "QRV_PRINTER_VIEW_CLASS";
    static constexpr int32_t kNumber = 2;

    QRVPrinterView();
    ~QRVPrinterView() override;

    // A window at the page rectangle (never shown); false when it cannot be made.
    bool CreateViewWindow(HINSTANCE instance, const QRVRect& pageRect);
    // Printing sees every object as it would be after entry, and nothing starts.
    bool IsScreenView() const override { return false; }
    void ShowPageInstance(QRVPageInstance& instance) override;
    // Draws the whole page into the screen buffer.
    void Render();
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool m_hasBuffer = false;
};
