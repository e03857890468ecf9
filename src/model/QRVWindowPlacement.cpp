#include "model/QRVWindowPlacement.h"

#include "platform/WinUser.h"

namespace {

// One hundredth as a single-precision number, 0.0099999998: the placements of stored publications
// depend on its rounding.
constexpr float kPercent = 0.01f;

} // namespace

QRVWindowPlacement PlaceInFreeScreenSpace(int32_t outerWidth, int32_t outerHeight, int32_t percentX,
                                          int32_t percentY) {
    const int32_t freeWidth = GetSystemMetrics(SM_CXSCREEN) - outerWidth;
    const int32_t freeHeight = GetSystemMetrics(SM_CYSCREEN) - outerHeight;
    QRVWindowPlacement placement;
    // The horizontal product is rounded to single precision before it is cut, the vertical one is cut
    // from extended precision, so 143.99999 free-space pixels stay 143 and 191.99999 become 192.
    const float horizontal = static_cast<float>(static_cast<long double>(freeWidth) * kPercent * percentX);
    placement.left = static_cast<int32_t>(horizontal);
    placement.top = static_cast<int32_t>(static_cast<long double>(freeHeight) * kPercent * percentY);
    placement.width = outerWidth;
    placement.height = outerHeight;
    return placement;
}

QRVWindowPlacement FullScreenPlacement() {
    QRVWindowPlacement placement;
    placement.width = GetSystemMetrics(SM_CXSCREEN);
    placement.height = GetSystemMetrics(SM_CYSCREEN);
    return placement;
}
