// The text records of enhanced metafiles, read from a record's parameters.
#pragma once

#include "platform/WinGdi.h"
#include "platform/metafile/EmfGeometry.h"
#include "platform/metafile/MetaBytes.h"

#include <string>
#include <vector>

// EMR_EXTCREATEFONTINDIRECTW after its index: a LOGFONTW whose height is scaled by the picture's placement.
HFONT CreateEmfFont(KByteReader& params, double scale);

struct KEmfText {
    KPointF reference; // logical units
    UINT options = 0;
    bool hasRect = false;
    RECT rect;
    std::string chars; // in the single-byte code page our text engine draws
    std::vector<INT> advances;
};
// EMR_EXTTEXTOUTA and W: false when the string or advances lie outside the record.
bool ReadEmfText(KByteReader& params, const uint8_t* record, size_t size, bool wide, KEmfText& text);
