// The text of a plain text file laid out for printing: runs cut by a page's bottom edge are never drawn.
#pragma once

#include "richtext/KXRichText.h"

class QRVPrintRichText : public KXRichText {
public:
    // The whole text (zero-terminated, or none) in the default style.
    explicit QRVPrintRichText(const char* text);
};
