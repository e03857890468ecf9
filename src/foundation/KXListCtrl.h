// A list box of a dialog: its items, the first selected item, and its notifications as operations.
#pragma once

#include "platform/dialogs/WinDialogs.h"

class KXListCtrl {
public:
    KXListCtrl() = default;
    virtual ~KXListCtrl() = default;
    KXListCtrl(const KXListCtrl&) = delete;
    KXListCtrl& operator=(const KXListCtrl&) = delete;

    virtual bool IsHandled() { return false; }
    virtual bool OnSelChange() { return false; }
    virtual bool OnDoubleClick() { return false; }
    virtual bool OnSelCancel() { return false; }
    virtual bool OnSetFocus() { return false; }
    virtual bool OnKillFocus() { return false; }

    // Set by the owning dialog once the dialog exists.
    void SetWindow(HWND list) { m_hWnd = list; }
    HWND GetWindow() const { return m_hWnd; }

    // False when the list box answers LB_ERR.
    bool AddString(const char* text);
    bool DeleteString(int index);
    bool ResetContent();
    int GetCount();
    // -1 when no item is selected.
    int GetFirstSelected();
    // The owning dialog passes its commands from the list box here: the notification in the high word
    // of wParam chooses the operation.
    bool OnNotify(WPARAM wParam, LPARAM lParam);

protected:
    HWND m_hWnd;

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
        return SendMessageA(m_hWnd, message, wParam, lParam);
    }
};
