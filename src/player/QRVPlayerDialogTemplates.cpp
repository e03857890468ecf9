/*
 * Builds the password, bookmarks and printing dialogs as templates in code and hands them to the
 * dialog manager under their numeric ids. Register drives it: each builder takes the common frame
 * and then fills in its control list, so registration has to come before a dialog is asked for by
 * id.
 */
#include "player/QRVPlayerDialogTemplates.h"

#include "platform/dialogs/WinDialogs.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefaultButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;

// Sizes are in dialog units, which scale with the font, so another face or point size resizes all
// three dialogs. WS_VISIBLE is left out here, which keeps a modeless dialog hidden until it is
// shown.
KDialogTemplate DialogFrame(const char* caption, short width, short height) {
    KDialogTemplate dialog;
    dialog.caption = caption;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    dialog.cx = width;
    dialog.cy = height;
    dialog.fontFace = "MS Sans Serif";
    dialog.pointSize = 8;
    return dialog;
}

KDialogTemplate PasswordTemplate() {
    KDialogTemplate dialog = DialogFrame("Password", 186, 62);
    // Edit and Cancel share a right edge, 7 + 172 = 129 + 50 = 179, leaving a margin of 7 in the
    // width of 186.
    dialog.items = {
        {WC_STATIC, "Enter password", IDC_STATIC, kChild | SS_LEFT, 0, 7, 7, 172, 8},
        {WC_EDIT, "", QRVPlayerDialogTemplates::kPasswordEdit,
         kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_PASSWORD | ES_AUTOHSCROLL, 0, 7, 19, 172, 12},
        {WC_BUTTON, "OK", IDOK, kDefaultButton, 0, 75, 41, 50, 14},
        {WC_BUTTON, "Cancel", IDCANCEL, kButton, 0, 129, 41, 50, 14},
    };
    return dialog;
}

KDialogTemplate BookmarksTemplate() {
    KDialogTemplate dialog = DialogFrame("Bookmarks", 221, 118);
    // LBS_NOTIFY makes the list report selection changes and double clicks to the dialog.
    dialog.items = {
        {WC_STATIC, "Bookmarks:", IDC_STATIC, kChild | SS_LEFT, 0, 7, 7, 150, 8},
        {WC_LISTBOX, "", QRVPlayerDialogTemplates::kBookmarkList,
         kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 0, 7, 18, 150, 93},
        {WC_BUTTON, "OK", IDOK, kDefaultButton, 0, 164, 7, 50, 14},
        {WC_BUTTON, "Cancel", IDCANCEL, kButton, 0, 164, 24, 50, 14},
        {WC_BUTTON, "Goto", QRVPlayerDialogTemplates::kBookmarkGoto, kButton, 0, 164, 48, 50, 14},
        {WC_BUTTON, "Add", QRVPlayerDialogTemplates::kBookmarkAdd, kButton, 0, 164, 65, 50, 14},
        {WC_BUTTON, "Delete", QRVPlayerDialogTemplates::kBookmarkDelete, kButton, 0, 164, 82, 50, 14},
        {WC_BUTTON, "Clear All", QRVPlayerDialogTemplates::kBookmarkClearAll, kButton, 0, 164, 99, 50, 14},
    };
    return dialog;
}

// Modeless and made hidden: the printer shows it for the jobs that show a dialog of their own.
KDialogTemplate PrintingTemplate() {
    KDialogTemplate dialog = DialogFrame("Printing", 140, 50);
    // The only button is also the default one, so Enter cancels just as Escape does.
    dialog.items = {
        {WC_STATIC, "Now printing....", IDC_STATIC, kChild | SS_CENTER, 0, 7, 8, 126, 8},
        {WC_BUTTON, "Cancel", IDCANCEL, kDefaultButton, 0, 45, 28, 50, 14},
    };
    return dialog;
}

} // namespace

void QRVPlayerDialogTemplates::Register() {
    RegisterDialogTemplate(MAKEINTRESOURCEA(kPasswordTemplate), PasswordTemplate());
    RegisterDialogTemplate(MAKEINTRESOURCEA(kBookmarksTemplate), BookmarksTemplate());
    RegisterDialogTemplate(MAKEINTRESOURCEA(kPrintingTemplate), PrintingTemplate());
}
