// Reads a rectangle field of a record: left, top, right, bottom, 4 bytes each.
#pragma once

#include "foundation/QRVRect.h"

#include <cstdint>

class QRVFile;

// GDI draws only within ±2^27 on each axis. A coordinate a file gives beyond that reads as the nearest end
// of the range, so that sides, sizes and offsets added together never leave the 32-bit range.
constexpr LONG kMaxFileCoordinate = (LONG(1) << 27) - 1;
LONG ClampFileCoordinate(int64_t value);

// Each side is read on its own: a side that the record no longer holds reads as 0.
void ReadRect(QRVFile& file, QRVRect& rect);
