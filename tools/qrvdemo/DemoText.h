// The demo's Text chapter: a styled heading and paragraph inside a border with a hot word that goes to the
// next page, then an input field bound to NAME and a greeting that shows the variable.
#pragma once

#include "qrvdemo/PublicationRootWriter.h"

#include <string>

namespace qrvdemo {

// Chapter 9, pages 30 and 31 (page 32 is the scroll bar's long text).
DemoChapter DemoTextChapter();
// The heading's font file, a Debian serif renamed "Demo Heading", written into the directory (that of the
// publication); false when it cannot be written.
bool WriteDemoTextFont(const std::string& directory);

} // namespace qrvdemo
