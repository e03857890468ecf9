#include "model/QRVWindowPlacement.h"

#include "platform/WinUser.h"

namespace {

// One hundredth as a single-precision number, 0.0099999998: the placements of stored publications
// depend on its rounding.
constexpr float kPercent = 0.01f;

// Truncates toward zero as the processor does; a value no 32-bit number holds becomes the smallest one,
// the processor's out-of-range answer.
int32_t TruncateToInt32(long double value) {
    constexpr long double kBelowMin = static_cast<long double>(INT32_MIN) - 1;
    constexpr long double kAboveMax = static_cast<long double>(INT32_MAX) + 1;
    if (!(value > kBelowMin && value < kAboveMax))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

QRVWindowPlacement PlaceInFreeScreenSpace(int32_t outerWidth, int32_t outerHeight, int32_t percentX,
                                          int32_t percentY) {
    const int32_t freeWidth = WrapSub32(GetSystemMetrics(SM_CXSCREEN), outerWidth);
    const int32_t freeHeight = WrapSub32(GetSystemMetrics(SM_CYSCREEN), outerHeight);
    QRVWindowPlacement placement;
    // The horizontal product is rounded to single precision before it is cut, the vertical one is cut
    // from extended precision, so 143.99999 free-space pixels stay 143 and 191.99999 become 192.
    const float horizontal = static_cast<float>(static_cast<long double>(freeWidth) * kPercent * percentX);
    placement.left = TruncateToInt32(horizontal);
    placement.top = TruncateToInt32(static_cast<long double>(freeHeight) * kPercent * percentY);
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
