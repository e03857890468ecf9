// The JPEG importer: JPEG files, and Macintosh pictures whose image data is JPEG bands, decoded by libjpeg
// into a packed DIB of 8 bits (one component) or 24 bits (three or four).
#pragma once

#include "foundation/KXString.h"
#include "render/QRVImportContext.h"

class KXFile;

// Status 0 and the packed DIB's handle, or the status that says why not.
uint16_t importJpegImage(const KXString& path, HGLOBAL& result);
// The reader behind it over a file already opened.
uint16_t readJpegFile(QRVImportContext& context, KXFile& file);
