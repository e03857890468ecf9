// The text records of Windows metafiles, read from a record's parameters.
#pragma once

#include "platform/WinGdi.h"
#include "platform/metafile/MetaBytes.h"

// META_CREATEFONTINDIRECT: a 16-bit LOGFONT with a face name of up to 32 bytes.
HFONT CreateWmfFont(KByteReader& params);
// META_TEXTOUT: the count, the characters (padded to a WORD), y and x.
void PlayWmfTextOut(HDC hdc, KByteReader& params);
// META_EXTTEXTOUT: y, x, the count, the options, the rectangle when an option needs it, the characters
// (padded to a WORD) and, when the record holds them, one advance per character.
void PlayWmfExtTextOut(HDC hdc, KByteReader& params);
