// Dialog boxes and their controls: templates built in code, the modal loop, dialog items and messages.
#pragma once

#include "platform/WinUser.h"

#include <string>
#include <vector>

// ---- Messages of dialogs and controls ----
#define WM_NEXTDLGCTL 0x0028u
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_GETDLGCODE 0x0087u
#define WM_INITDIALOG 0x0110u
#define WM_CUT 0x0300u
#define WM_COPY 0x0301u
#define WM_PASTE 0x0302u
#define WM_CLEAR 0x0303u
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// Dialog styles.
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_CENTER 0x0800u

// Static controls.
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_TYPEMASK 0x001Fu
#define SS_NOPREFIX 0x0080u
#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u

// Buttons.
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_TYPEMASK 0x000Fu
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u
#define BN_CLICKED 0

// Single-line edit controls.
#define ES_LEFT 0x0000u
#define ES_PASSWORD 0x0020u
#define ES_AUTOHSCROLL 0x0080u
#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define EM_REPLACESEL 0x00C2u
#define EM_LIMITTEXT 0x00C5u
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETPASSWORDCHAR 0x00CCu
#define EM_GETFIRSTVISIBLELINE 0x00CEu
#define EM_GETPASSWORDCHAR 0x00D2u
#define EM_GETLIMITTEXT 0x00D5u
#define EN_SETFOCUS 0x0100u
#define EN_KILLFOCUS 0x0200u
#define EN_CHANGE 0x0300u
#define EN_UPDATE 0x0400u
#define EN_MAXTEXT 0x0501u

// List boxes (single selection).
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETCURSEL 0x0186u
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_GETTOPINDEX 0x018Eu
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// The control classes, registered by the dialog manager whenever a dialog is made.
#define WC_DIALOG "#32770"
#define WC_BUTTON "BUTTON"
#define WC_EDIT "EDIT"
#define WC_STATIC "STATIC"
#define WC_LISTBOX "LISTBOX"

#define IDC_STATIC (-1)

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// One control of a dialog template; position and size in dialog units.
struct KDialogItemTemplate {
    std::string className; // WC_BUTTON, WC_EDIT, WC_STATIC, WC_LISTBOX or any registered class
    std::string text;
    int id = IDC_STATIC;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
};

// A dialog template built in code: the client area's position and size are in dialog units of the font.
struct KDialogTemplate {
    std::string caption;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    DWORD exStyle = WS_EX_DLGMODALFRAME;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string fontFace = "MS Sans Serif";
    int pointSize = 8;
    std::vector<KDialogItemTemplate> items;
};

// The program's dialog resources: a template registered under an integer ID (MAKEINTRESOURCEA) or a name
// is found by DialogBoxParamA and CreateDialogParamA. Registering an ID again replaces its template.
void RegisterDialogTemplate(LPCSTR name, const KDialogTemplate& dialog);
const KDialogTemplate* FindDialogTemplate(LPCSTR name);

// Modal: the owner (its root window) is disabled while the dialog runs; answers EndDialog's result,
// IDCANCEL when a quit ended the dialog (the quit is posted again), -1 when the dialog could not be made.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const KDialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
inline INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParamA(instance, templateName, owner, proc, 0);
}
// Modeless: answers the dialog window, shown when the template has WS_VISIBLE.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamA(HINSTANCE instance, const KDialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) control of the control's group: from a WS_GROUP control up to the next one,
// wrapping around.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Keyboard of a dialog: Tab and Shift+Tab move the focus, Enter presses the default button, Escape is
// Cancel; answers TRUE when the message was the dialog's and has been handled (dispatched or consumed).
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
// The default processing of dialog windows, for procedures of windows of the dialog class.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog units to pixels with the dialog's font.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
