// The application services that drawing code needs: error reports, the palette and the MMX flag.
#pragma once

#include <cstdint>

class QRVPalette;

// Drawing failures are reported with their code and drawing goes on; without an application nothing is
// reported.
void QRVReportDrawingError(int32_t code);
// The application's palette when it has a valid one; null otherwise.
QRVPalette* QRVApplicationPalette();
// The flag the player set at start-up: 1 when translucent copies take the MMX path.
int QRVApplicationMmxFlag();
