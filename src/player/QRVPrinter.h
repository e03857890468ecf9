// The receiver of print actions: prints a page, every page, a view's picture or a text file, one request
// after another, on the default printer or one chosen in the print dialog.
#pragma once

#include "foundation/QRVRect.h"
#include "platform/WinPrint.h"
#include "qrvfile/QRVActionReceiver.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QRVBitmapBackend;
class QRVDIB;
class QRVPage;
class QRVPlayer;
class QRVPrinterAction;
class QRVPrinterView;
class QRVRunView;

class QRVPrinter : public QRVActionReceiver {
public:
    static constexpr uint32_t kPrintAction = 900;
    static constexpr uint32_t kDialogNoAllPages = 0x80000000u;
    static constexpr uint32_t kDefaultPrinterShown = 0x40000000u;
    static constexpr uint32_t kDialogAllPages = 0x20000000u;
    static constexpr uint32_t kTextFile = 0x10000000u;
    static constexpr uint32_t kViewPicture = 0x01000000u;

    // Where a captured picture lands on the printer page.
    struct Placement {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    // The picture scaled by the ratio of the two resolutions on each side (never below 1), centred on a
    // page of pageWidth x pageHeight. A side that overflows makes both sides lose the larger overflow, so
    // that they shrink by the same count; each keeps at least a pixel.
    static Placement PlaceImage(int32_t width, int32_t height, int screenDpiX, int screenDpiY,
                                int printerDpiX, int printerDpiY, int32_t pageWidth, int32_t pageHeight);
    // The print dialog's flags for the action's print flags.
    static DWORD DialogFlags(uint32_t printFlags);

    QRVPrinter();
    ~QRVPrinter() override;

    void SetOwner(QRVPlayer* player, HINSTANCE instance);
    // Queues a print action (900) and, unless a request is running, prints the queue; answers true for it.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;

private:
    void ProcessNextRequest();
    bool ShowPrintDialog(HWND owner, uint32_t flags, QRVPage* page);
    bool CreatePrinterView(QRVPage& page);
    bool CaptureFrom(QRVBitmapBackend& surface, const QRVRect& rect);
    bool PrintPage();
    bool PrintAllPages();
    // Ends the document and closes the Printing dialog, or cancels the job when the user cancelled.
    bool FinishDocument();
    bool PrintImage();
    void PrintTextFile();
    bool LoadTextFile(const QRVPrinterAction& request);
    void CancelJob();
    // Ends the job's printer view, picture and device context.
    void ReleaseJob();
    // Dispatches every waiting message; a quit, or the close of the view whose picture is printed, ends
    // the job as cancelled (the quit is posted again).
    void PumpMessages();
    bool StillPrinting() const;
    int ScreenDpi(int index) const;
    HWND SourceWindow() const;

    QRVPlayer* m_Player = nullptr;
    HINSTANCE m_Instance;
    QRVObjectCode m_SourceViewCode = QRVObjectCode::None();
    std::unique_ptr<QRVPrinterView> m_PrinterView;
    std::unique_ptr<QRVDIB> m_Image;
    QRVRect m_Captured{-1, -1, -1, -1};
    PRINTDLGA m_Dialog;
    bool m_PrintAll = false;
    std::deque<std::unique_ptr<QRVPrinterAction>> m_Requests;
    bool m_Busy = false;
    std::vector<char> m_Text;
    HWND m_Owner;
    QRVPage* m_Page = nullptr;
};
