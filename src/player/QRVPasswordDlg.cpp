/*
 * Copies the edit field's text, at most 1023 characters and a terminating zero, into the dialog's
 * result on OK.
 */
#include "player/QRVPasswordDlg.h"

#include "player/QRVPlayerDialogTemplates.h"

QRVPasswordDlg::QRVPasswordDlg(HINSTANCE instance, HWND owner)
    : KXDialog(instance, QRVPlayerDialogTemplates::kPasswordTemplate, owner) {}

bool QRVPasswordDlg::OnOK() {
    char typed[kTypedTextLimit + 1] = {};
    GetDlgItemTextA(m_hWnd, QRVPlayerDialogTemplates::kPasswordEdit, typed, sizeof typed);
    m_TypedText = typed;
    return true;
}
