// Prints any bytes as a text file: a printer DC of a small page at a varying resolution, the text laid out
// page by page until none remains, each page's document discarded.
#include "platform/WinPrint.h"
#include "render/QRVGraphicsContext.h"
#include "richtext/QRVPrintRichText.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    const int dpi = size > 0 ? 48 + data[0] % 4 * 48 : 96;
    const std::string text(reinterpret_cast<const char*>(data), size);
    KPrinterSpec spec;
    spec.kind = KPrinterSpec::Kind::Png;
    spec.target = "/nonexistent";
    spec.dpiX = spec.dpiY = dpi;
    spec.width = 120;
    spec.height = 90;
    HDC dc = CreatePrinterDC(spec);
    {
        QRVGraphicsContext context(dc);
        QRVPrintRichText print(text.c_str());
        int32_t line = 0;
        // Every page consumes a line: a text of n characters ends within n + 1 pages.
        for (size_t page = 0; page <= size + 1 && print.DrawPage(line, 4, 4, 116, 86, context); ++page) {
        }
    }
    DeleteDC(dc);
    KXRichText::FreeFontCache();
    return 0;
}
