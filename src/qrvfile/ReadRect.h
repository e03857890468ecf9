// Reads a rectangle field of a record: left, top, right, bottom, 4 bytes each.
#pragma once

#include "foundation/QRVRect.h"

class QRVFile;

// Each side is read on its own: a side that the record no longer holds reads as 0.
void ReadRect(QRVFile& file, QRVRect& rect);
