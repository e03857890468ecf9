// Dialog tests: a headless run per test, a recording owner window and a small dialog with an edit
// field, OK and Cancel.
#pragma once

#include "platform/dialogs/WinDialogs.h"
#include "platform/winsys/WinsysFixture.h"

#include <string>

class DialogsTest : public WinsysTest {
protected:
    static constexpr int kEditId = 100;

    void StartWithScript(const std::string& script) {
        KHarnessOptions options;
        options.script = script;
        Start(options);
    }

    static KDialogTemplate EditDialog(DWORD editStyle = ES_AUTOHSCROLL) {
        KDialogTemplate dialog;
        dialog.caption = "Ask";
        dialog.style |= DS_CENTER;
        dialog.cx = 160;
        dialog.cy = 60;
        dialog.items = {
            {WC_STATIC, "Enter text", IDC_STATIC, WS_CHILD | WS_VISIBLE, 0, 8, 8, 100, 8},
            {WC_EDIT, "", kEditId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | editStyle, 0, 8, 20, 144,
             12},
            {WC_BUTTON, "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 50, 40, 50, 14},
            {WC_BUTTON, "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 104, 40, 50, 14},
        };
        return dialog;
    }

    // What the dialog's OK saw in its edit field.
    static inline std::string typed;

    // Ends with the button's ID; OK first reads the edit field.
    static INT_PTR CALLBACK EndingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_INITDIALOG) {
            return TRUE;
        }
        if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            if (LOWORD(wParam) == IDOK) {
                char text[256] = {};
                GetDlgItemTextA(dialog, kEditId, text, sizeof text);
                typed = text;
            }
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }

    static INT_PTR Run(const KDialogTemplate& dialog, HWND owner = HWND()) {
        typed.clear();
        return DialogBoxIndirectParamA(HINSTANCE(), &dialog, owner, &EndingProc, 0);
    }

    // The dialog windows on screen now.
    static std::vector<HWND> OpenDialogs() {
        std::vector<HWND> dialogs;
        for (HWND hwnd : VisibleTopLevelWindowsBottomUp()) {
            char name[16] = {};
            GetClassNameA(hwnd, name, sizeof name);
            if (std::string(name) == WC_DIALOG) {
                dialogs.push_back(hwnd);
            }
        }
        return dialogs;
    }
};
