#include "player/QRVPrinterDlg.h"

#include "player/QRVPlayer.h"
#include "player/QRVPlayerDialogTemplates.h"

QRVPrinterDlg::QRVPrinterDlg(QRVPlayer& player, HINSTANCE instance, HWND owner)
    : KXDialog(instance, QRVPlayerDialogTemplates::kPrintingTemplate, owner), m_Player(player) {}

bool QRVPrinterDlg::OnCancel() {
    // Also when the job has already ended: the flag is simply clear then.
    m_Player.ClearPrintingFlag();
    return true;
}
