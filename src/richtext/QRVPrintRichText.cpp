/*
 * Turns partial lines off, then inserts the text unless null.
 */
#include "richtext/QRVPrintRichText.h"

QRVPrintRichText::QRVPrintRichText(const char* text) {
    SetShowPartialLines(0);
    if (text) {
        SetCaret(0);
        InsertText(text, -1);
    }
}
