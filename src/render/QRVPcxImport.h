// The PCX importer: run-length scan lines of one to eight planes become a packed DIB of 1, 4, 8 or 24 bits.
#pragma once

#include "foundation/KXString.h"
#include "render/QRVImportContext.h"

class KXFile;

// Status 0 and the packed DIB's handle, or the status that says why not.
uint16_t importPcxImage(const KXString& path, HGLOBAL& result);
// The reader behind it over a file already opened.
uint16_t readPcxFile(QRVImportContext& context, KXFile& file);
