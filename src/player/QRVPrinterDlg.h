// The modeless "Printing" dialog: its Cancel clears the printing flag, which stops the printer.
#pragma once

#include "foundation/KXDialog.h"

class QRVPlayer;

class QRVPrinterDlg : public KXDialog {
public:
    QRVPrinterDlg(QRVPlayer& player, HINSTANCE instance, HWND owner);
    bool OnCancel() override;

private:
    QRVPlayer& m_Player;
};
