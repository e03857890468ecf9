// The BMP importer: Windows and OS/2 bitmap files become bottom-up packed DIBs, with run-length pictures
// decoded to plain pixels and bit-field pictures turned into plain RGB ones.
#pragma once

#include "foundation/KXString.h"
#include "platform/WinGdi.h"

#include <cstdint>

class KXFile;
class QRVDIB;

// 1 with the picture (a locked packed DIB) and status 0, or 0 with the status that says why not.
int importBmpImage(const KXString& path, HGLOBAL& picture, uint16_t& status);
// The same over a file already opened.
int readBmpFile(KXFile& file, HGLOBAL& picture, uint16_t& status);

// Run-length data into a zeroed DIB of the picture's size (8 and 4 bits a pixel): rows from the bottom,
// pixels never written stay 0, nothing is written outside the picture.
void decodeBmpRle8(const uint8_t* data, uint32_t length, QRVDIB& target);
void decodeBmpRle4(const uint8_t* data, uint32_t length, QRVDIB& target);
