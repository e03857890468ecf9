/*
 * Forwards drawing code's requests to the global application object, and does nothing or answers
 * null or 0 while that pointer is null.
 */
#include "render/QRVRenderServices.h"

#include "interfaces/QRVApp.h"
#include "render/QRVPalette.h"

void QRVReportDrawingError(int32_t code) {
    if (g_pQRVApp)
        g_pQRVApp->ReportError(code);
}

QRVPalette* QRVApplicationPalette() {
    QRVPalette* palette = g_pQRVApp ? g_pQRVApp->GetPalette() : nullptr;
    return palette && palette->IsValid() ? palette : nullptr;
}

int QRVApplicationMmxFlag() {
    return g_pQRVApp ? g_pQRVApp->GetMmxFlag() : 0;
}
