#include "qrvfile/ReadRect.h"

#include "qrvfile/QRVFieldReader.h"

#include <initializer_list>

void ReadRect(QRVFile& file, QRVRect& rect) {
    for (LONG* side : {&rect.left, &rect.top, &rect.right, &rect.bottom})
        ReadOptional(*side, 0, [&] { return ReadInt32(file); });
}
