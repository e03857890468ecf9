// Photo CD pictures, converted by the Photo CD access library beside the program, loaded for the one call.
#pragma once

#include "foundation/KXString.h"
#include "platform/WinMemory.h"

#include <cstdint>

// 1 with the library's packed DIB, or 0 with status 201: no library (or one without the calls), a file it
// cannot open, or a picture it cannot load.
int loadPhotoCdImage(const KXString& path, HGLOBAL& picture, uint16_t& status);
