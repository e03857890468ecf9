// Printing: printer device contexts (documents and pages), the print dialog, and the printers this system
// offers (PDF files, PNG pages, CUPS queues).
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

#define DT_RASPRINTER 2
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SP_ERROR (-1)

struct DOCINFOA {
    int cbSize = sizeof(DOCINFOA);
    LPCSTR lpszDocName = nullptr;
    LPCSTR lpszOutput = nullptr;
    LPCSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};

// A document on a printer DC: pages are drawn between StartPage and EndPage, one at a time. Each answers
// a value above 0 on success (StartDocA: a job number), SP_ERROR or 0 on failure.
int StartDocA(HDC hdc, const DOCINFOA* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
// Ends the document leaving nothing behind.
int AbortDoc(HDC hdc);

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400
#define PD_HIDEPRINTTOFILE 0x00100000

struct PRINTDLGA {
    DWORD lStructSize = sizeof(PRINTDLGA);
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags = 0;
    WORD nFromPage = 0;
    WORD nToPage = 0;
    WORD nMinPage = 0;
    WORD nMaxPage = 0;
    WORD nCopies = 0;
    HINSTANCE hInstance;
    LPARAM lCustData = 0;
    void* lpfnPrintHook = nullptr;
    void* lpfnSetupHook = nullptr;
    LPCSTR lpPrintTemplateName = nullptr;
    LPCSTR lpSetupTemplateName = nullptr;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};

// PD_RETURNDEFAULT: the default printer without a dialog. Otherwise the "Print" dialog: the printers (the
// default first), "Selection" and "All" with PD_SELECTION, Print and Cancel. PD_SELECTION comes back only
// when the selection was kept. FALSE for Cancel or a printer that cannot be opened.
BOOL PrintDlgA(PRINTDLGA* record);

// ---- The printers of this system ----

struct KPrinterSpec {
    enum class Kind { Pdf, Png, Cups };
    Kind kind = Kind::Pdf;
    std::string target; // the folder (pdf, png) or the queue (cups; empty: the CUPS default)
    int dpiX = 300;
    int dpiY = 300;
    int width = 2480; // printable pixels (A4 at 300 dpi, the whole sheet)
    int height = 3508;
    int physicalWidth = 2480;
    int physicalHeight = 3508;
    int offsetX = 0;
    int offsetY = 0;
    int rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    // "pdf:DIR", "png:DIR", "cups" or "cups:QUEUE": how the printer is named in lists and the log.
    std::string Name() const;
};

// Reads "pdf:DIR", "png:DIR", "cups" or "cups:QUEUE" (a folder or queue may not be empty); false otherwise.
bool ParsePrinterSpec(const std::string& text, KPrinterSpec& spec);
// The default printer: QRV_PRINTER, else the CUPS default destination (SDL backend, when CUPS has one),
// else PDF files in $XDG_DATA_HOME/qrvplayer/printed. Sheets are A4 (Letter when LC_PAPER asks for it,
// SDL only).
KPrinterSpec DefaultPrinter();
// The printers a print dialog offers: the default, then the CUPS destinations (SDL backend only).
std::vector<KPrinterSpec> AvailablePrinters();
// Tests: the printer DefaultPrinter answers (any resolution, size and capabilities); nullopt restores it.
void SetDefaultPrinterForTesting(std::optional<KPrinterSpec> spec);
// A printer DC over a white page raster of the printer's size; DeleteDC frees it (an open document is
// aborted). A null HDC when the raster cannot be made.
HDC CreatePrinterDC(const KPrinterSpec& spec);
// The file the last ended document of this process was written to (its first file for PNG pages), or
// empty; tests and the log name it.
std::string LastPrintedFile();
