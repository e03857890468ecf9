// The printer device behind a printer DC, and the outputs that turn its pages into files or print jobs.
#pragma once

#include "platform/Surface.h"
#include "platform/WinPrint.h"

#include <memory>
#include <string>

// Where the pages of one document go. Pages arrive in order; Finish makes the result visible (renaming
// its temporary files), Discard leaves nothing behind. Both are final.
class KPrintOutput {
public:
    virtual ~KPrintOutput() = default;
    virtual bool AddPage(const KSurface& page) = 0;
    // The file the document was written to (its first page's file for PNG pages), or empty.
    virtual bool Finish(std::string& file) = 0;
    virtual void Discard() = 0;
};

// A new output for a document of the printer, named after the document; null when it cannot be started.
std::unique_ptr<KPrintOutput> OpenPrintOutput(const KPrinterSpec& spec, const std::string& document);

// The final name for a document's file: "DOCUMENT N.EXT" in the folder with the first free N, made by
// linking the finished temporary file there, so that no file is ever overwritten. Empty on failure.
std::string LinkUnderFreeName(const std::string& temporary, const std::string& folder,
                              const std::string& document, const std::string& extension);
// A new private temporary file in the folder (created exclusively), or empty.
std::string MakeTemporaryFile(const std::string& folder, const std::string& extension);
// Whether the program runs on the headless backend (no CUPS, always A4).
bool PrintingHeadless();

struct KPrinterDevice {
    KPrinterSpec spec;
    KSurface page;
    std::unique_ptr<KPrintOutput> output; // an open document
    bool pageOpen = false;
    int pages = 0;
    std::string document;
    HFONT defaultFont; // the system font at the printer's resolution
    ~KPrinterDevice();
};
