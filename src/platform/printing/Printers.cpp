/*
 * Chooses the printer that a document goes to and converts between printer specs and their text
 * names. DefaultPrinter takes the first source that answers: the test override, QRV_PRINTER, the
 * default CUPS destination, then a folder under the user's data directory. AvailablePrinters puts
 * that choice first and appends the CUPS destinations with other names. Parsing a name leaves the
 * sheet size alone, so the callers set it afterwards through SetSheet.
 */
#include "platform/printing/PrinterInternal.h"

#include <cstdlib>
#include <cstring>

#ifdef QRV_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace {

std::optional<KPrinterSpec> gTestPrinter;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// US Letter where the paper setting names a country that uses it.
bool LetterPaper() {
    std::string paper = Env("LC_PAPER");
    if (paper.empty())
        paper = Env("LC_ALL");
    // Searched as a substring, so "en_US.UTF-8" gives Letter and "de_DE.UTF-8" falls through to
    // A4.
    for (const char* country : {"_US", "_CA", "_MX", "_CL", "_CO", "_VE", "_PH", "_PR"})
        if (paper.find(country) != std::string::npos)
            return true;
    return false;
}

void SetSheet(KPrinterSpec& spec, bool letter) {
    // Printable and physical size are equal, so the sheet has no margins. 2550 by 3300 is 8.5 by
    // 11 inches at 300 dots per inch.
    spec.width = spec.physicalWidth = letter ? 2550 : 2480;
    spec.height = spec.physicalHeight = letter ? 3300 : 3508;
}

#ifdef QRV_HAVE_CUPS
// The CUPS destinations, the default first; none when CUPS is down or has none.
std::vector<KPrinterSpec> CupsPrinters(bool defaultOnly) {
    std::vector<KPrinterSpec> list;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        if (defaultOnly && !dests[i].is_default)
            continue;
        KPrinterSpec spec;
        spec.kind = KPrinterSpec::Kind::Cups;
        spec.target = dests[i].name;
        SetSheet(spec, LetterPaper());
        // Inserting at the front keeps the default first wherever CUPS lists it.
        if (dests[i].is_default)
            list.insert(list.begin(), spec);
        else
            list.push_back(spec);
    }
    cupsFreeDests(count, dests);
    return list;
}
#else
std::vector<KPrinterSpec> CupsPrinters(bool) {
    return {};
}
#endif

} // namespace

bool PrintingHeadless() {
    return Env("QRV_BACKEND") == "headless";
}

std::string KPrinterSpec::Name() const {
    switch (kind) {
    case Kind::Pdf:
        return "pdf:" + target;
    case Kind::Png:
        return "png:" + target;
    default:
        return target.empty() ? "cups" : "cups:" + target;
    }
}

bool ParsePrinterSpec(const std::string& text, KPrinterSpec& spec) {
    KPrinterSpec parsed;
    // Splits at the first colon, so "pdf:/a:b" keeps the target "/a:b".
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (kind == "pdf" || kind == "png") {
        if (rest.empty())
            return false;
        parsed.kind = kind == "pdf" ? KPrinterSpec::Kind::Pdf : KPrinterSpec::Kind::Png;
    } else if (kind == "cups") {
        // "cups" alone is accepted with an empty target, but "cups:" is refused.
        if (colon != std::string::npos && rest.empty())
            return false;
        parsed.kind = KPrinterSpec::Kind::Cups;
    } else {
        return false;
    }
    parsed.target = rest;
    // Written only on success; a refused text leaves the caller's spec as it was.
    spec = parsed;
    return true;
}

KPrinterSpec DefaultPrinter() {
    if (gTestPrinter)
        return *gTestPrinter;
    const bool headless = PrintingHeadless();
    KPrinterSpec spec;
    // An unset variable reads as empty text, which the parser refuses, so the search goes on.
    if (ParsePrinterSpec(Env("QRV_PRINTER"), spec)) {
        SetSheet(spec, !headless && LetterPaper());
        return spec;
    }
    if (!headless) {
        std::vector<KPrinterSpec> cups = CupsPrinters(true);
        if (!cups.empty())
            return cups.front();
    }
    std::string data = Env("XDG_DATA_HOME");
    if (data.empty())
        data = Env("HOME") + "/.local/share";
    spec = KPrinterSpec{};
    spec.target = data + "/qrvplayer/printed";
    SetSheet(spec, !headless && LetterPaper());
    return spec;
}

std::vector<KPrinterSpec> AvailablePrinters() {
    std::vector<KPrinterSpec> list{DefaultPrinter()};
    if (gTestPrinter || PrintingHeadless())
        return list;
    // Compared by name, so a CUPS default already at the front is not listed twice.
    for (const KPrinterSpec& spec : CupsPrinters(false))
        if (spec.Name() != list.front().Name())
            list.push_back(spec);
    return list;
}

void SetDefaultPrinterForTesting(std::optional<KPrinterSpec> spec) {
    gTestPrinter = std::move(spec);
}
