#include "platform/WinPrint.h"

BOOL PrintDlgA(PRINTDLGA* record) {
    if (!record || record->lStructSize != sizeof(PRINTDLGA))
        return FALSE;
    if (!(record->Flags & PD_RETURNDEFAULT))
        return FALSE; // the dialog itself is not offered yet: the request is cancelled
    record->hDC = CreatePrinterDC(DefaultPrinter());
    return record->hDC ? TRUE : FALSE;
}
