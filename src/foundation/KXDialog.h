// A dialog object bound to its dialog window: centred on the screen, topmost, ended by OK and Cancel.
#pragma once

#include "platform/dialogs/WinDialogs.h"

class KXDialog {
public:
    static constexpr INT_PTR kEndOK = IDOK;
    static constexpr INT_PTR kEndCancel = IDCANCEL;

    KXDialog(HINSTANCE instance, int templateId, HWND parent);
    // Destroys the window of a modeless dialog that still has one.
    virtual ~KXDialog();
    KXDialog(const KXDialog&) = delete;
    KXDialog& operator=(const KXDialog&) = delete;

    virtual bool OnInitDialog() { return true; }
    // Answering false leaves the dialog open.
    virtual bool OnOK() { return true; }
    virtual bool OnCancel() { return true; }
    // Any command but OK and Cancel.
    virtual bool OnCommand(WPARAM, LPARAM) { return false; }

    // Runs the dialog modally; answers its end code (1 for OK, 2 for Cancel).
    INT_PTR DoModal();
    // Creates the dialog modeless; answers its window.
    HWND Create();
    HWND GetWindow() const { return m_hWnd; }

protected:
    HINSTANCE m_hInstance;
    int m_templateId;
    HWND m_hParent;
    HWND m_hWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static void CentreTopmost(HWND dialog);
};
