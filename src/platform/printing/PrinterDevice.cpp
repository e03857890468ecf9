/*
 * Gives programs a printer DC that draws into a page raster in memory, and runs the document calls
 * on it. StartDocA opens an output, StartPage whitens the raster, EndPage hands it to the output,
 * and EndDoc finishes the document or AbortDoc drops it. The state lives in KPrinterDevice: a
 * non-null output means a document is open, and pageOpen means a page is. A call out of order
 * returns SP_ERROR, and a page or document that fails closes the output, so StartDocA can be
 * called again.
 */
#include "platform/gdi/GdiInternal.h"
#include "platform/printing/PrinterInternal.h"
#include "platform/winsys/EventLog.h"

#include <cstring>

namespace {

// Shared by all printer DCs and changed only by a successful EndDoc. For a CUPS job it holds the
// job's label and not a path.
std::string gLastPrintedFile;

// Gives null for an unknown handle or a DC of another kind. The pointer is borrowed from the DC.
KPrinterDevice* DeviceOf(HDC hdc) {
    KDC* dc = FindDC(hdc);
    return dc && dc->kind == KDcKind::Printer ? dc->printer.get() : nullptr;
}

void LogEnd(const KPrinterDevice& device, const std::string& file, bool aborted) {
    LogEvent(KLogRecord("print_end").Int("pages", device.pages).Str("file", file).Bool("aborted", aborted));
}

void WhitenPage(KSurface& page) {
    // All bits set is white in a 24-bit raster.
    std::memset(page.pixels.data(), 0xFF, page.pixels.size());
}

// Drops the open document, leaving no file.
void DiscardDocument(KPrinterDevice& device) {
    if (!device.output)
        return;
    device.output->Discard();
    device.output.reset();
    device.pageOpen = false;
    LogEnd(device, "", true);
}

} // namespace

// A device destroyed in mid-document discards it and logs it as aborted.
KPrinterDevice::~KPrinterDevice() {
    DiscardDocument(*this);
    if (defaultFont)
        DeleteObject(defaultFont);
}

int PrinterDeviceCaps(const KPrinterDevice& device, int index) {
    const KPrinterSpec& s = device.spec;
    switch (index) {
    case TECHNOLOGY:
        return DT_RASPRINTER;
    case HORZSIZE:
        // Millimetres are pixels * 25.4 / dpi, with both factors multiplied by 10 to stay in whole
        // numbers: 3000 pixels at 300 dpi make 3000 * 254 / 3000 = 254.
        return ScaleRound(s.width, 254, s.dpiX * 10);
    case VERTSIZE:
        return ScaleRound(s.height, 254, s.dpiY * 10);
    case HORZRES:
        return s.width;
    case VERTRES:
        return s.height;
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
        return s.dpiX;
    case LOGPIXELSY:
        return s.dpiY;
    case PHYSICALWIDTH:
        return s.physicalWidth;
    case PHYSICALHEIGHT:
        return s.physicalHeight;
    case PHYSICALOFFSETX:
        return s.offsetX;
    case PHYSICALOFFSETY:
        return s.offsetY;
    case RASTERCAPS:
        return s.rasterCaps;
    case COLORRES:
        return 24;
    default:
        return 0;
    }
}

HDC CreatePrinterDC(const KPrinterSpec& spec) {
    // The resolutions are divisors in the millimetre sizes and in the PDF's scale, so zero must
    // not get past here.
    if (spec.dpiX <= 0 || spec.dpiY <= 0 || !BitmapSizeAllowed(spec.width, spec.height, 24))
        return HDC();
    auto device = std::make_shared<KPrinterDevice>();
    device->spec = spec;
    if (!device->page.Resize(spec.width, spec.height))
        return HDC();
    WhitenPage(device->page);
    auto raster = std::make_shared<KBitmapObject>();
    KBitmap& b = raster->bmp;
    b.width = spec.width;
    b.height = spec.height;
    b.format = KPixelFormat::Bgr24;
    b.stride = device->page.stride;
    b.topDown = true;
    // The DC's bitmap uses the page's own pixels, so drawing goes straight into what EndPage
    // prints. The page must not be resized while this bitmap is in use, or the pointer would
    // dangle.
    b.bits = device->page.pixels.data();
    // The default font sets the text margins of printed files: the system font at the printer's resolution.
    LOGFONTA font = StockLogFont(SYSTEM_FONT);
    // Scales from 96 dpi to the printer's: a height of 16 becomes 16 * 300 / 96 = 50 at 300 dpi.
    font.lfHeight = ScaleRound(font.lfHeight, spec.dpiY, 96);
    font.lfWidth = ScaleRound(font.lfWidth, spec.dpiX, 96);
    device->defaultFont = CreateFontIndirectA(&font);

    auto dc = std::make_unique<KDC>();
    dc->kind = KDcKind::Printer;
    dc->printer = device;
    const HDC hdc = RegisterDC(std::move(dc));
    KDC* registered = FindDC(hdc);
    registered->state.bitmap = raster;
    registered->state.fontHandle = device->defaultFont;
    registered->state.font = FindObjectOf<KFontObject>(device->defaultFont, OBJ_FONT);
    return hdc;
}

int StartDocA(HDC hdc, const DOCINFOA* info) {
    KPrinterDevice* device = DeviceOf(hdc);
    if (!device || device->output)
        return SP_ERROR;
    device->document = info && info->lpszDocName ? info->lpszDocName : "";
    device->pages = 0;
    device->output = OpenPrintOutput(device->spec, device->document);
    if (!device->output) {
        LogEvent(KLogRecord("error").Str("what", "print").Str("printer", device->spec.Name()));
        return SP_ERROR;
    }
    LogEvent(KLogRecord("print_start").Str("document", device->document).Str("printer", device->spec.Name()));
    return 1;
}

int StartPage(HDC hdc) {
    KPrinterDevice* device = DeviceOf(hdc);
    if (!device || !device->output || device->pageOpen)
        return SP_ERROR;
    // The same raster serves every page, so the last page's drawing must be wiped first.
    WhitenPage(device->page);
    device->pageOpen = true;
    return 1;
}

int EndPage(HDC hdc) {
    KPrinterDevice* device = DeviceOf(hdc);
    if (!device || !device->output || !device->pageOpen)
        return SP_ERROR;
    device->pageOpen = false;
    if (!device->output->AddPage(device->page)) {
        LogEvent(KLogRecord("error").Str("what", "print").Str("printer", device->spec.Name()));
        // One failed page ends the whole document. The output is then null, and later page calls
        // return SP_ERROR.
        DiscardDocument(*device);
        return SP_ERROR;
    }
    ++device->pages;
    LogEvent(
        KLogRecord("print_page")
            .Int("number", device->pages)
            .Str("size", std::to_string(device->page.width) + "x" + std::to_string(device->page.height)));
    return 1;
}

int EndDoc(HDC hdc) {
    KPrinterDevice* device = DeviceOf(hdc);
    if (!device || !device->output)
        return SP_ERROR;
    // A page still open is printed and not lost.
    if (device->pageOpen)
        EndPage(hdc);
    // Checked again because EndPage may have just discarded the document, which it has then
    // already logged.
    if (!device->output)
        return SP_ERROR;
    std::string file;
    const bool ok = device->output->Finish(file);
    // Finish comes first; destroying the output without it would discard the document.
    device->output.reset();
    if (!ok) {
        LogEvent(KLogRecord("error").Str("what", "print").Str("printer", device->spec.Name()));
        LogEnd(*device, "", true);
        return SP_ERROR;
    }
    gLastPrintedFile = file;
    LogEnd(*device, file, false);
    return 1;
}

int AbortDoc(HDC hdc) {
    KPrinterDevice* device = DeviceOf(hdc);
    if (!device || !device->output)
        return SP_ERROR;
    DiscardDocument(*device);
    return 1;
}

std::string LastPrintedFile() {
    return gLastPrintedFile;
}
