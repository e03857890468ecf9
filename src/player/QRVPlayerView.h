// The player's top-level view window: the main view (0,3,1) or a chapter's own window, placed and shown
// with its first page.
#pragma once

#include "player/QRVRunView.h"

class QRVPlayerView : public QRVRunView {
public:
    static constexpr const char* kClassName = "QRV_VIEW_CLASS";

    // The view owns its window.
    explicit QRVPlayerView(int32_t number);
    ~QRVPlayerView() override;

    // Style 0 makes a popup; a style without the whole caption becomes a popup as well.
    bool CreateViewWindow(HINSTANCE instance, HWND owner, DWORD style);
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // The first page places and shows the window; later pages only lay themselves out.
    void ShowPageInstance(QRVPageInstance& instance) override;
    // Once the page has entered with its transition, the application's cover may go.
    void PlayEntryTransition() override;

    bool IsShown() const { return m_shown; }
    bool HasNoScrollBars() const { return m_noScrollBars; }

private:
    void NoteGeometry(QRVPageInstance& instance);
    bool GeometryDiffers(QRVPageInstance& instance) const;
    void PlaceAndShow(QRVPageInstance& instance);
    // Both bars hidden (range 0 to 0), as before a page is laid out for the first time.
    void HideScrollBars();
    void OnCloseBox();

    bool m_shown = false;
    bool m_ownsWindow = true;
};
