// The Score page's "Print" button: a click opens the Print dialog, which offers this page or every page of
// the demo.
#pragma once

#include "support/builder/PublicationBuilder.h"

#include <string>

namespace qrvdemo {

// Where the button lies on the Score page (400 x 300), between the page turners.
constexpr int32_t kPrintButtonLeft = 150, kPrintButtonTop = 258, kPrintButtonRight = 250,
                  kPrintButtonBottom = 290;

// The button, object number `number`, on the page whose code it prints.
void AddDemoPrintButton(qrvbuild::FolderBuilder& page, int32_t number, int32_t pageNumber, uint32_t version);
// Writes the button's picture (print-button.bmp) into the directory; false when it cannot be written.
bool WriteDemoPrintFiles(const std::string& directory);

} // namespace qrvdemo
