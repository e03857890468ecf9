// The "Print" dialog: the printers this system offers (the default first), the choice between the
// selection and everything when the caller offers one, Print and Cancel.
#include "platform/WinPrint.h"
#include "platform/dialogs/WinDialogs.h"

#include <vector>

namespace {

constexpr int kPrinterList = 1001;
// The two radio buttons need neighbouring numbers, because CheckRadioButton is given the range
// from kSelection to kAll.
constexpr int kSelection = 1002;
constexpr int kAll = 1003;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

KDialogTemplate PrintTemplate(bool offersSelection) {
    KDialogTemplate dialog;
    dialog.caption = "Print";
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    dialog.cx = 220;
    // The list ends at 18 + 60 = 78, so 86 is enough without the radio buttons. With them the last
    // one ends at 96 + 10 = 106, hence 112.
    dialog.cy = offersSelection ? 112 : 86;
    dialog.items = {
        {WC_STATIC, "Printer:", IDC_STATIC, kChild | SS_LEFT, 0, 7, 7, 150, 8},
        {WC_LISTBOX, "", kPrinterList, kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 0, 7, 18, 150,
         60},
    };
    if (offersSelection) {
        // WS_GROUP here starts the radio group, and "All" joins it by not having the style. The
        // WS_GROUP on "Print" ends the group.
        dialog.items.push_back({WC_BUTTON, "Selection", kSelection,
                                kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 7, 84, 70, 10});
        dialog.items.push_back({WC_BUTTON, "All", kAll, kChild | BS_AUTORADIOBUTTON, 0, 7, 96, 70, 10});
    }
    dialog.items.push_back(
        {WC_BUTTON, "Print", IDOK, kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 163, 18, 50, 14});
    dialog.items.push_back({WC_BUTTON, "Cancel", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 163, 35, 50, 14});
    return dialog;
}

// Carries data both ways: PrintDlgA fills printers and offersSelection, and the dialog procedure
// writes printer and selection when Print is pressed.
struct KPrintChoice {
    std::vector<KPrinterSpec> printers;
    bool offersSelection = false;
    size_t printer = 0;
    bool selection = false;
};

INT_PTR CALLBACK PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Set in WM_INITDIALOG and used again when Print is pressed. It points to a local of
    // PrintDlgA, which lives until the modal call returns.
    static KPrintChoice* choice = nullptr;
    switch (message) {
    case WM_INITDIALOG:
        choice = reinterpret_cast<KPrintChoice*>(lParam);
        // The list has no LBS_SORT, so a row's number equals the printer's index in the vector;
        // PrintDlgA relies on that.
        for (const KPrinterSpec& printer : choice->printers)
            SendDlgItemMessageA(dialog, kPrinterList, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(printer.Name().c_str()));
        // The first row is the default printer, so pressing Print at once uses it.
        SendDlgItemMessageA(dialog, kPrinterList, LB_SETCURSEL, 0, 0);
        if (choice->offersSelection)
            CheckRadioButton(dialog, kSelection, kAll, kSelection);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            const LRESULT chosen = SendDlgItemMessageA(dialog, kPrinterList, LB_GETCURSEL, 0, 0);
            // With no row selected the index falls back to 0. If the list is empty, PrintDlgA then
            // finds 0 >= 0 and returns FALSE.
            choice->printer = chosen == LB_ERR ? 0 : size_t(chosen);
            // Asks for the button only when the template made it.
            choice->selection = choice->offersSelection && IsDlgButtonChecked(dialog, kSelection) == BST_CHECKED;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace

BOOL PrintDlgA(PRINTDLGA* record) {
    if (!record || record->lStructSize != sizeof(PRINTDLGA))
        return FALSE;
    // The caller wants the default printer's DC without a dialog, so nothing is shown and Flags
    // stays as it is.
    if (record->Flags & PD_RETURNDEFAULT) {
        record->hDC = CreatePrinterDC(DefaultPrinter());
        return record->hDC ? TRUE : FALSE;
    }
    KPrintChoice choice;
    choice.printers = AvailablePrinters();
    choice.offersSelection = (record->Flags & PD_SELECTION) != 0;
    const KDialogTemplate dialog = PrintTemplate(choice.offersSelection);
    if (DialogBoxIndirectParamA(record->hInstance, &dialog, record->hwndOwner, &PrintDialogProc,
                                reinterpret_cast<LPARAM>(&choice)) != IDOK ||
        choice.printer >= choice.printers.size())
        return FALSE;
    record->hDC = CreatePrinterDC(choice.printers[choice.printer]);
    // PD_SELECTION serves as both offer and answer. It stays set only if the user kept
    // "Selection"; a cancelled dialog has returned before this and leaves it alone.
    if (!choice.selection)
        record->Flags &= ~DWORD(PD_SELECTION);
    return record->hDC ? TRUE : FALSE;
}
