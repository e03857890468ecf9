// The demo's Text chapter: a styled heading and paragraph in a bordered frame with a hot word that goes to
// the next page, then an input field bound to NAME, a greeting that shows the variable and a sentence lit
// word by word as its tones play.
#pragma once

#include "qrvdemo/PublicationRootWriter.h"

#include <string>

namespace qrvdemo {

// Chapter 9, pages 30 and 31 (page 32 is the scroll bar's long text).
DemoChapter DemoTextChapter();
// The heading's font file (a Debian serif renamed "Demo Heading") and the sentence's tones, written into
// the directory (that of the publication); false when they cannot be written.
bool WriteDemoTextFiles(const std::string& directory);

} // namespace qrvdemo
