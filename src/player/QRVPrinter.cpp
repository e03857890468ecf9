/*
 * Queues print actions and prints them one after another. ProcessNextRequest chooses the source:
 * the picture of a view, a page drawn in a hidden-purpose printer view, or a text file.
 * ShowPrintDialog obtains the printer's device context, the matching print method fills the
 * document, and ReleaseJob gives everything back. The player's printing flag is the shared stop
 * signal: PumpMessages lets it be cleared while a job runs, so the steps test StillPrinting after
 * pumping. Failures go through CancelJob, which may run before the final ReleaseJob.
 */
#include "player/QRVPrinter.h"

#include "events/QRVActionKinds.h"
#include "model/QRVChapter.h"
#include "model/QRVPage.h"
#include "model/QRVPlayerPublication.h"
#include "platform/KTextFile.h"
#include "platform/WinBase.h"
#include "platform/WinUser.h"
#include "player/QRVPlayer.h"
#include "player/QRVPrinterView.h"
#include "render/QRVDIB.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVScreenBuffer.h"
#include "richtext/QRVPrintRichText.h"

#include <algorithm>
#include <cmath>

namespace {

// Only asks for as much as there is: CaptureFrom takes the captured size from the locked bitmap
// and not from this rectangle.
const QRVRect kWholeView(0, 0, 32000, 32000);

// The larger resolution over the smaller, whichever way round they come, so the result is at least
// 1: 96 and 600 give 6.25. The lower bound of 1 on the divisor keeps a resolution of 0 from
// dividing by zero.
float ScaleOf(int screenDpi, int printerDpi) {
    const int larger = std::max(screenDpi, printerDpi),
              smaller = std::max(1, std::min(screenDpi, printerDpi));
    return std::max(1.0f, static_cast<float>(larger) / static_cast<float>(smaller));
}

} // namespace

// Scales a picture to printer pixels and centres it. At 96 and 600 dpi, 640 x 480 becomes 4000 x
// 3000; on a page of 4800 x 6400 it fits and lands at 400, 1700. On a page 3000 wide the overflow
// is 1000, so it becomes 3000 x 2000 at 0, 2200.
QRVPrinter::Placement QRVPrinter::PlaceImage(int32_t width, int32_t height, int screenDpiX, int screenDpiY,
                                             int printerDpiX, int printerDpiY, int32_t pageWidth,
                                             int32_t pageHeight) {
    const float sx = ScaleOf(screenDpiX, printerDpiX), sy = ScaleOf(screenDpiY, printerDpiY);
    int64_t w = static_cast<int64_t>(sx * static_cast<float>(width));
    int64_t h = static_cast<int64_t>(sy * static_cast<float>(height));
    // Both sides lose the larger overflow once, so that they shrink alike.
    const int64_t overflow = std::max<int64_t>({0, w - pageWidth, h - pageHeight});
    // At least one pixel remains on each side, even where the common overflow is larger than the
    // shorter side.
    w = std::max<int64_t>(1, w - overflow);
    h = std::max<int64_t>(1, h - overflow);
    Placement placement;
    placement.width = static_cast<int32_t>(w);
    placement.height = static_cast<int32_t>(h);
    placement.x = static_cast<int32_t>(std::max<int64_t>(0, pageWidth / 2 - w / 2));
    placement.y = static_cast<int32_t>(std::max<int64_t>(0, pageHeight / 2 - h / 2));
    return placement;
}

// Later tests override earlier ones. With no flag the default printer is returned without a dialog
// (PD_RETURNDEFAULT). kDialogNoAllPages wins over kDefaultPrinterShown when both are set, and
// kDialogAllPages wins over both.
DWORD QRVPrinter::DialogFlags(uint32_t printFlags) {
    constexpr DWORD kDefault =
        PD_HIDEPRINTTOFILE | PD_RETURNDEFAULT | PD_RETURNDC | PD_NOPAGENUMS | PD_SELECTION;
    constexpr DWORD kDialog = PD_HIDEPRINTTOFILE | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    DWORD flags = kDefault;
    if (printFlags & kDialogNoAllPages)
        flags = kDialog;
    if (printFlags & kDefaultPrinterShown)
        flags = kDefault;
    if ((printFlags & kDialogNoAllPages) && (printFlags & kDefaultPrinterShown))
        flags = kDialog;
    if (printFlags & kDialogAllPages)
        flags = PD_HIDEPRINTTOFILE | PD_RETURNDC | PD_NOPAGENUMS | PD_SELECTION;
    return flags;
}

QRVPrinter::QRVPrinter() : QRVActionReceiver(QRVClassWord(0, 0), QRVPlayer::kPrinterNumber) {}

QRVPrinter::~QRVPrinter() {
    ReleaseJob();
}

void QRVPrinter::SetOwner(QRVPlayer* player, HINSTANCE instance) {
    m_Player = player;
    m_Instance = instance;
}

// True means that the request was accepted, not that it was printed. The action is cloned because
// a waiting request can outlast this call.
bool QRVPrinter::HandleAction(QRVObjectAction& action, QRVActionContext&) {
    auto* print = dynamic_cast<QRVPrinterAction*>(&action);
    if (!print || action.GetActionCode() != kPrintAction)
        return false;
    m_Requests.emplace_back(static_cast<QRVPrinterAction*>(print->Clone()));
    // Actions delivered by a job's message pumps wait for it and print after it, in order.
    if (!m_Busy) {
        while (!m_Requests.empty())
            ProcessNextRequest();
    }
    return true;
}

// False without a player too, so a job that has no player stops at its first test.
bool QRVPrinter::StillPrinting() const {
    return m_Player && m_Player->GetPrintingFlag();
}

// Keeps the windows alive during a job, so that a cancel can get through. Handlers run in here may
// clear the printing flag, which is why callers test StillPrinting afterwards.
void QRVPrinter::PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, HWND(), 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The run ends after the job: the job stops here and the quit waits for the main loop.
            if (m_Player)
                m_Player->ClearPrintingFlag();
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // The view whose picture is printed may have closed meanwhile: the job ends with it.
    if (!m_SourceViewCode.IsNone() && !SourceWindow() && m_Player)
        m_Player->ClearPrintingFlag();
}

// Looks the view up by its code each time and keeps no pointer, since the view may be closed while
// messages are pumped. Null for jobs that do not print a view's picture.
HWND QRVPrinter::SourceWindow() const {
    if (m_SourceViewCode.IsNone() || !g_pQRVApp)
        return HWND();
    auto* view = dynamic_cast<QRVRunView*>(
        g_pQRVApp->FindReceiver(m_SourceViewCode, QRVObjectCode::None(), QRVObjectCode::None()));
    return view ? view->GetWindow() : HWND();
}

// Measures on the source view's window, else on the printer view's. If neither exists, the null
// window stands for the whole screen. A value that is not positive is replaced by 96.
int QRVPrinter::ScreenDpi(int index) const {
    HWND window = SourceWindow();
    if (!window && m_PrinterView)
        window = m_PrinterView->GetWindow();
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, index);
    ReleaseDC(window, dc);
    return dpi > 0 ? dpi : 96;
}

void QRVPrinter::ProcessNextRequest() {
    // Each way out of this function has to reset m_Busy, or later requests would be queued and
    // never started.
    m_Busy = true;
    // Taken off the queue before the work starts, so requests that arrive during the job line up
    // behind it.
    std::unique_ptr<QRVPrinterAction> request = std::move(m_Requests.front());
    m_Requests.pop_front();
    // A choice of all pages belongs to the request it was made for.
    m_PrintAll = false;
    m_SourceViewCode = QRVObjectCode::None();
    const uint32_t flags = request->m_printFlags;
    QRVActionReceiver* found =
        g_pQRVApp
            ? g_pQRVApp->FindReceiver(request->GetViewCode(), QRVObjectCode::None(), QRVObjectCode::None())
            : nullptr;
    auto* view = dynamic_cast<QRVRunView*>(found);
    m_Owner = view ? view->GetWindow() : HWND();
    if (!m_Owner && m_Player && !m_Player->GetViews().empty())
        m_Owner = reinterpret_cast<QRVRunView*>(m_Player->GetViews().front().get())->GetWindow();
    m_Page = nullptr;
    if (!(flags & kTextFile)) {
        // The picture is taken before the print dialog opens, so it shows the view as it was at
        // the request. The early exits here come before the printing flag is set and have only
        // m_Busy to undo.
        if (flags & kViewPicture) {
            if (!view || !view->GetScreenBuffer()) {
                m_Busy = false;
                return;
            }
            m_SourceViewCode = request->GetViewCode();
            if (!CaptureFrom(*view->GetScreenBuffer(), kWholeView)) {
                m_Busy = false;
                return;
            }
        } else {
            QRVPlayerPublication* publication = g_pQRVApp ? g_pQRVApp->GetPublication() : nullptr;
            m_Page = publication ? publication->FindPage(request->m_printPageCode) : nullptr;
            if (!m_Page) {
                m_Busy = false;
                return;
            }
        }
    }
    if (m_Player)
        m_Player->SetPrintingFlag();
    // m_Page is null for text files and view pictures, which tells ShowPrintDialog to leave out
    // the printer view.
    if (ShowPrintDialog(m_Owner, flags, m_Page)) {
        if (flags & kTextFile) {
            if (LoadTextFile(*request))
                PrintTextFile();
            else
                CancelJob();
        } else {
            PrintPage();
        }
    }
    // After CancelJob this runs a second time and finds the view, the image and the device context
    // already gone.
    ReleaseJob();
    if (m_Player)
        m_Player->ClearPrintingFlag();
    m_Busy = false;
}

// On failure the half-made view stays in m_PrinterView; the caller's CancelJob releases it.
bool QRVPrinter::CreatePrinterView(QRVPage& page) {
    m_PrinterView = std::make_unique<QRVPrinterView>();
    if (!m_PrinterView->CreateViewWindow(m_Instance, QRVRect(0, 0, 640, 480)) ||
        !page.ShowInView(*m_PrinterView, true))
        return false;
    m_PrinterView->Render();
    return true;
}

// Copies a locked part of the surface into m_Image, so that the surface can be unlocked and drawn
// again while the copy is printed. The old image goes first, so m_Image is null after a failure
// and tells the result.
bool QRVPrinter::CaptureFrom(QRVBitmapBackend& surface, const QRVRect& rect) {
    uint8_t* bits = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    QRVRect locked = rect;
    surface.LockBits(&bits, nullptr, &header, locked);
    m_Image.reset();
    if (bits && header) {
        QRVDIB view(header, bits);
        m_Image = std::make_unique<QRVDIB>(header);
        // The captured rectangle starts at the locked corner but takes its size from the bitmap,
        // since LockBits receives the rectangle by reference and may alter it.
        if (m_Image->CopyBits(view))
            m_Captured = QRVRect(locked.left, locked.top, locked.left + view.GetWidth(),
                                 locked.top + view.GetHeight());
        else
            m_Image.reset();
    }
    // Runs whether or not the lock gave any bits, so each LockBits has its UnlockBits.
    surface.UnlockBits(false);
    return m_Image != nullptr;
}

// Draws and captures the page before asking for a printer, so a page that cannot be drawn ends the
// job without a dialog. On success m_Dialog.hDC holds a device context that ReleaseJob deletes.
bool QRVPrinter::ShowPrintDialog(HWND owner, uint32_t flags, QRVPage* page) {
    if (page && (!CreatePrinterView(*page) || !m_PrinterView->GetScreenBuffer() ||
                 !CaptureFrom(*m_PrinterView->GetScreenBuffer(),
                              page->FindInstanceIn(*m_PrinterView)
                                  ? page->FindInstanceIn(*m_PrinterView)->GetPageRect()
                                  : kWholeView))) {
        CancelJob();
        return false;
    }
    m_Dialog = PRINTDLGA{};
    m_Dialog.hwndOwner = owner;
    m_Dialog.Flags = DialogFlags(flags);
    m_Dialog.nFromPage = 1;
    m_Dialog.nToPage = 1;
    m_Dialog.nCopies = 1;
    m_Dialog.hInstance = m_Instance;
    if (!PrintDlgA(&m_Dialog)) {
        CancelJob();
        return false;
    }
    // The context is deleted and cleared here; ReleaseJob would otherwise abort and delete it once
    // more. Text files are held to this test as well.
    if (!(GetDeviceCaps(m_Dialog.hDC, RASTERCAPS) & RC_BITBLT)) {
        DeleteDC(m_Dialog.hDC);
        m_Dialog.hDC = HDC();
        MessageBoxA(owner, "Printer cannot display bitmaps.", "Device Error", MB_OK);
        return false;
    }
    // Page numbers are disabled in this dialog, so a missing PD_SELECTION on return means that the
    // user chose all pages.
    if ((flags & kDialogAllPages) && !(m_Dialog.Flags & PD_SELECTION))
        m_PrintAll = true;
    if (m_Player) {
        const HWND dialog = m_Player->ShowPrintingDialog();
        if (dialog && (flags & (kDefaultPrinterShown | kDialogAllPages))) {
            RECT r;
            GetWindowRect(dialog, &r);
            const int w = r.right - r.left, h = r.bottom - r.top;
            MoveWindow(dialog, GetSystemMetrics(SM_CXSCREEN) / 2 - w, GetSystemMetrics(SM_CYSCREEN) / 2 - h,
                       w, h, TRUE);
            ShowWindow(dialog, SW_SHOW);
        }
    }
    return true;
}

bool QRVPrinter::PrintPage() {
    // All pages of a view request would walk a page that is not there: its picture is printed.
    if (m_PrintAll && m_Page)
        return PrintAllPages();
    PumpMessages();
    if (!StillPrinting()) {
        CancelJob();
        return false;
    }
    DOCINFOA info;
    info.lpszDocName = "Quorvane page";
    // StartDocA gives a value above zero on success. If it fails, PrintImage is not tried.
    if (StartDocA(m_Dialog.hDC, &info) <= 0 || !PrintImage()) {
        CancelJob();
        return false;
    }
    PumpMessages();
    return FinishDocument();
}

// The flag is tested first: after a cancel EndDoc is not called, and CancelJob aborts the document
// through ReleaseJob.
bool QRVPrinter::FinishDocument() {
    if (!StillPrinting() || EndDoc(m_Dialog.hDC) <= 0) {
        CancelJob();
        return false;
    }
    if (m_Player)
        m_Player->ClosePrintingDialog();
    return true;
}

// Walks the publication in page order with a single printer view. The named page is printed at its
// own place in that order, not first. A code without a page ends the walk, and what was printed up
// to there is still finished as a document.
bool QRVPrinter::PrintAllPages() {
    QRVPlayerPublication* publication = g_pQRVApp ? g_pQRVApp->GetPublication() : nullptr;
    DOCINFOA info;
    info.lpszDocName = "Quorvane pages";
    if (!publication || StartDocA(m_Dialog.hDC, &info) <= 0) {
        CancelJob();
        return false;
    }
    // ShowPrintDialog has already put the named page into the printer view, so it is the first one
    // to be released.
    QRVPage* shown = m_Page;
    QRVPage* const named = m_Page;
    for (QRVObjectCode code = publication->GetFirstPageCode(); !code.IsNone();) {
        QRVPage* page = publication->FindPage(code);
        if (!page)
            break;
        // Pages of chapters the held password does not open are left out, asking nothing during the job;
        // the page the action named prints all the same.
        QRVPage* next = publication->FindNextPage(code);
        if (page != named && page->GetChapter() &&
            !publication->HeldPasswordGrants(page->GetChapter()->GetCode())) {
            code = next ? next->GetCode() : QRVObjectCode::None();
            continue;
        }
        PumpMessages();
        if (!StillPrinting()) {
            CancelJob();
            return false;
        }
        if (shown)
            shown->ReleaseFromView(*m_PrinterView);
        shown = page;
        // m_Page follows the page in the printer view, because ReleaseJob releases that one if the
        // job is cancelled.
        m_Page = page;
        if (!page->ShowInView(*m_PrinterView, true)) {
            CancelJob();
            return false;
        }
        m_PrinterView->Render();
        QRVPageInstance* instance = page->FindInstanceIn(*m_PrinterView);
        if (!instance || !CaptureFrom(*m_PrinterView->GetScreenBuffer(), instance->GetPageRect()) ||
            !PrintImage()) {
            CancelJob();
            return false;
        }
        code = next ? next->GetCode() : QRVObjectCode::None();
    }
    return FinishDocument();
}

// Prints m_Image as one page. It returns false on failure or cancel and leaves the cleaning up to
// the caller's CancelJob. Messages are pumped after StartPage and again after the drawing, so a
// cancel takes effect before the page is ended.
bool QRVPrinter::PrintImage() {
    const HDC dc = m_Dialog.hDC;
    if (!m_Image || StartPage(dc) <= 0)
        return false;
    PumpMessages();
    if (!StillPrinting()) {
        AbortDoc(dc);
        return false;
    }
    const Placement place =
        PlaceImage(m_Captured.GetWidth(), m_Captured.GetHeight(), ScreenDpi(LOGPIXELSX),
                   ScreenDpi(LOGPIXELSY), GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY),
                   GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    if (StretchDIBits(dc, place.x, place.y, place.width, place.height, 0, 0, m_Image->GetWidth(),
                      m_Image->GetHeight(), m_Image->GetBits(),
                      reinterpret_cast<const BITMAPINFO*>(m_Image->GetHeader()), DIB_RGB_COLORS,
                      SRCCOPY) == 0)
        return false;
    PumpMessages();
    if (!StillPrinting()) {
        AbortDoc(dc);
        return false;
    }
    return EndPage(dc) > 0;
}

// The name is opened relative to the current directory, so the directory is set first: the
// temporary one for m_secondOption, otherwise the publication's if it is known.
bool QRVPrinter::LoadTextFile(const QRVPrinterAction& request) {
    std::string name = request.m_textFileName.GetBuffer() ? request.m_textFileName.GetBuffer() : "";
    if (request.m_secondOption) {
        const std::string temporary = LookUpTempDirectory({"TMP", "TEMP", "TMPDIR"});
        SetCurrentDirectoryA(temporary.empty() ? "c:\\" : temporary.c_str());
    } else {
        if (request.m_firstOption) {
            // Keeps what follows the last separator or drive colon: both "c:\docs\a.txt" and
            // "c:a.txt" become "a.txt".
            const size_t cut = name.find_last_of("\\/:");
            if (cut != std::string::npos)
                name = name.substr(cut + 1);
        }
        if (m_Player && !m_Player->GetPublicationDirectory().empty())
            SetCurrentDirectoryA(m_Player->GetPublicationDirectory().c_str());
    }
    // Text mode; a FIFO or device is refused by the open, so that nothing waits on it.
    std::unique_ptr<KTextFile> file = KTextFile::Open(name.c_str(), "r");
    if (!file) {
        const std::string message = "Cannot open file - " + name;
        MessageBoxA(m_Owner, message.c_str(), "File Error", MB_OK);
        return false;
    }
    const std::string text = file->ReadAll();
    m_Text.assign(text.begin(), text.end());
    // PrintTextFile passes on only a pointer without a length, so the text has to end with a zero.
    // An empty file thus still gives a valid, empty string.
    m_Text.push_back(0);
    return true;
}

void QRVPrinter::PrintTextFile() {
    const HDC dc = m_Dialog.hDC;
    QRVPrintRichText text(m_Text.data());
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // Margins of ten average characters at the sides and five lines above and below. With
    // characters 50 wide and lines of 120, a page of 4800 x 6400 is filled from 500, 600 to 4300,
    // 5800.
    const int32_t left = 10 * metrics.tmAveCharWidth;
    const int32_t top = 5 * (metrics.tmHeight + metrics.tmExternalLeading);
    const int32_t right = GetDeviceCaps(dc, HORZRES) - left;
    const int32_t bottom = GetDeviceCaps(dc, VERTRES) - top;
    DOCINFOA info;
    info.lpszDocName = "Quorvane - text file";
    if (StartDocA(dc, &info) <= 0) {
        CancelJob();
        return;
    }
    QRVGraphicsContext context(dc);
    int32_t line = 0;
    bool more = true;
    // DrawPage says whether another page follows, and it is asked only after a page has been
    // started, so an empty text prints one page.
    while (more) {
        if (StartPage(dc) <= 0) {
            CancelJob();
            return;
        }
        PumpMessages();
        if (!StillPrinting()) {
            CancelJob();
            return;
        }
        more = text.DrawPage(line, left, top, right, bottom, context);
        PumpMessages();
        if (!StillPrinting() || EndPage(dc) <= 0) {
            CancelJob();
            return;
        }
    }
    FinishDocument();
}

// Gives back what a job holds and may be called again, since each part is cleared or reset. The
// printing flag and m_Busy are left to the callers.
void QRVPrinter::ReleaseJob() {
    // The page leaves the view before the view goes.
    if (m_PrinterView && m_Page)
        m_Page->ReleaseFromView(*m_PrinterView);
    m_PrinterView.reset();
    m_Image.reset();
    m_Captured = QRVRect(-1, -1, -1, -1);
    if (m_Dialog.hDC) {
        AbortDoc(m_Dialog.hDC);
        DeleteDC(m_Dialog.hDC);
        m_Dialog.hDC = HDC();
    }
    m_Text.clear();
    m_Page = nullptr;
}

// The common way out after a failure or a cancel. It closes the player's printing dialog, releases
// the job, which aborts an open document, and clears the flag last; m_Busy stays set until
// ProcessNextRequest ends.
void QRVPrinter::CancelJob() {
    if (m_Player)
        m_Player->ClosePrintingDialog();
    ReleaseJob();
    if (m_Player)
        m_Player->ClearPrintingFlag();
}
