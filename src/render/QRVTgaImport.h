// The TGA importer: colour-mapped, true-colour and grey pictures, raw or run-length encoded, become a packed
// DIB of 8 bits (with a 256-entry colour table) or 24 bits.
#pragma once

#include "foundation/KXString.h"
#include "render/QRVImportContext.h"

class KXFile;

// Status 0 and the packed DIB's handle, or the status that says why not.
uint16_t importTgaImage(const KXString& path, HGLOBAL& result);
// The reader behind it over a file already opened.
uint16_t readTgaFile(QRVImportContext& context, KXFile& file);
