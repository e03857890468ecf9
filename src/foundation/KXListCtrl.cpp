/*
 * Drives a list box with synchronous window messages, keeping no copy of its items or selection.
 * SetWindow has to come first, because requests go to m_hWnd. In the other direction, OnNotify
 * hands the notifications it knows to overridable operations and answers false for the rest.
 */
#include "foundation/KXListCtrl.h"

bool KXListCtrl::AddString(const char* text) {
    return Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)) != LB_ERR;
}

bool KXListCtrl::DeleteString(int index) {
    return Send(LB_DELETESTRING, static_cast<WPARAM>(index), 0) != LB_ERR;
}

bool KXListCtrl::ResetContent() {
    return Send(LB_RESETCONTENT, 0, 0) != LB_ERR;
}

int KXListCtrl::GetCount() {
    return static_cast<int>(Send(LB_GETCOUNT, 0, 0));
}

int KXListCtrl::GetFirstSelected() {
    const int count = GetCount();
    // A failed count is LB_ERR, which is negative, so the loop is skipped and the answer is -1.
    for (int index = 0; index < count; ++index) {
        const LRESULT selected = Send(LB_GETSEL, static_cast<WPARAM>(index), 0);
        if (selected == LB_ERR)
            break;
        if (selected > 0)
            return index;
    }
    return -1;
}

bool KXListCtrl::OnNotify(WPARAM wParam, LPARAM) {
    switch (HIWORD(static_cast<DWORD>(wParam))) {
    case LBN_SELCHANGE:
        return OnSelChange();
    case LBN_DBLCLK:
        return OnDoubleClick();
    case LBN_SELCANCEL:
        return OnSelCancel();
    case LBN_SETFOCUS:
        return OnSetFocus();
    case LBN_KILLFOCUS:
        return OnKillFocus();
    default:
        return false;
    }
}
