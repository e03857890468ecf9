#include "render/QRVRenderServices.h"

#include "player/QRVPlayer.h"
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
    // The flag lives on the player, which detected it once at start-up.
    const auto* player = dynamic_cast<const QRVPlayer*>(g_pQRVApp);
    return player ? player->GetMmxFlag() : 0;
}
