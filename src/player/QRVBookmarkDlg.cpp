#include "player/QRVBookmarkDlg.h"

#include "player/QRVPlayerDialogTemplates.h"

QRVBookmarkDlg::QRVBookmarkDlg(HINSTANCE instance, HWND owner)
    : KXDialog(instance, QRVPlayerDialogTemplates::kBookmarksTemplate, owner) {}

bool QRVBookmarkDlg::OnInitDialog() {
    m_List.SetWindow(GetDlgItem(m_hWnd, QRVPlayerDialogTemplates::kBookmarkList));
    return true;
}

bool QRVBookmarkDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    return m_List.OnNotify(wParam, lParam);
}
