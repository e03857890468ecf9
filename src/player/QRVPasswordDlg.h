// The password dialog of the start-up, chapter and exit passwords: what was typed when OK was pressed.
#pragma once

#include "foundation/KXDialog.h"
#include "qrvfile/QRVString.h"

class QRVPasswordDlg : public KXDialog {
public:
    static constexpr int kTypedTextLimit = 1023;

    QRVPasswordDlg(HINSTANCE instance, HWND owner);
    bool OnOK() override;
    const QRVString& GetTypedText() const { return m_TypedText; }

private:
    QRVString m_TypedText;
};
