// The bookmarks dialog: the list of bookmarked pages with Goto, Add, Delete and Clear All.
#pragma once

#include "foundation/KXDialog.h"
#include "foundation/KXListCtrl.h"

class QRVBookmarkDlg : public KXDialog {
public:
    QRVBookmarkDlg(HINSTANCE instance, HWND owner);
    // Binds the list box; the bookmarks fill it.
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    KXListCtrl& GetList() { return m_List; }

private:
    KXListCtrl m_List;
};
