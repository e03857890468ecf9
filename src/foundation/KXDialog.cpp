/*
 * Ties an object to its dialog window through the window's user data. DoModal and Create pass this
 * as the creation parameter, DialogProc stores it at WM_INITDIALOG and looks it up again for
 * WM_COMMAND, and HandleMessage routes both to the overridable handlers. Other messages are
 * answered with 0, which leaves them to the system's default handling.
 */
#include "foundation/KXDialog.h"

KXDialog::KXDialog(HINSTANCE instance, int templateId, HWND parent)
    : m_hInstance(instance), m_templateId(templateId), m_hParent(parent) {}

KXDialog::~KXDialog() {
    if (m_hWnd && IsWindow(m_hWnd))
        DestroyWindow(m_hWnd);
}

INT_PTR KXDialog::DoModal() {
    const INT_PTR end = DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(static_cast<uintptr_t>(m_templateId)),
                                        m_hParent, &KXDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    // The modal loop has destroyed the window by now.
    m_hWnd = HWND();
    return end;
}

HWND KXDialog::Create() {
    m_hWnd = CreateDialogParamA(m_hInstance, MAKEINTRESOURCEA(static_cast<uintptr_t>(m_templateId)),
                                m_hParent, &KXDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    return m_hWnd;
}

void KXDialog::CentreTopmost(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Both halves are cut to whole pixels: a screen 1920 wide and a dialog 401 wide give 960 - 200
    // = 760.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    SetWindowPos(dialog, HWND_TOPMOST, x, y, width, height, 0);
}

INT_PTR CALLBACK KXDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        CentreTopmost(dialog);
    } else if (message != WM_COMMAND) {
        return 0;
    }
    auto* self = reinterpret_cast<KXDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    // User data is zero until WM_INITDIALOG has stored the object, so an earlier command is left
    // unhandled.
    if (self == nullptr)
        return 0;
    // No exception of a handler may leave through the window system's dialog procedure.
    try {
        return self->HandleMessage(dialog, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

INT_PTR KXDialog::HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded before a handler runs, so OnInitDialog can already use GetWindow although Create or
    // DoModal has not returned.
    m_hWnd = dialog;
    if (message == WM_INITDIALOG)
        return OnInitDialog() ? TRUE : FALSE;
    switch (LOWORD(static_cast<DWORD>(wParam))) {
    case IDOK:
        if (!OnOK())
            return FALSE;
        EndDialog(dialog, kEndOK);
        return TRUE;
    case IDCANCEL:
        if (!OnCancel())
            return FALSE;
        EndDialog(dialog, kEndCancel);
        return TRUE;
    default:
        return OnCommand(wParam, lParam) ? TRUE : FALSE;
    }
}
