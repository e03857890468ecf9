/*
 * Reads the four sides in file order and clamps each to the drawing range, so that 200000000
 * becomes 134217727.
 */
#include "qrvfile/ReadRect.h"

#include "qrvfile/QRVFieldReader.h"

#include <algorithm>
#include <initializer_list>

LONG ClampFileCoordinate(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, -kMaxFileCoordinate, kMaxFileCoordinate));
}

void ReadRect(QRVFile& file, QRVRect& rect) {
    for (LONG* side : {&rect.left, &rect.top, &rect.right, &rect.bottom})
        ReadOptional(*side, 0, [&] { return ClampFileCoordinate(ReadInt32(file)); });
}
