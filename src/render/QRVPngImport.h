// The PNG importer: chunks read and checked, image data inflated by our own inflater, row filters undone
// and rows placed, interlaced or not, into a packed DIB of 1, 4, 8 or 24 bits. Alpha is dropped.
#pragma once

#include "foundation/KXString.h"
#include "render/QRVImportContext.h"

class KXFile;

// The packed DIB of the picture file at path, locked in global memory: status 0 and the handle, or the
// status that says why not.
uint16_t importPngImage(const KXString& path, HGLOBAL& result);
// The reader behind it over a file already opened (the context's path names it in messages only).
uint16_t readPngFile(QRVImportContext& context, KXFile& file);
