// The demo's Objects chapter: gradient backgrounds, borders, bevelled buttons and buttons of pictures
// written beside the publication, an image stored in the publication, and a page whose frame of buttons
// follows the window's size.
#pragma once

#include "qrvdemo/PublicationRootWriter.h"

#include <string>

namespace qrvdemo {

// The up, pressed and pointed-at pictures of the picture buttons, into the publication's directory; false
// when one cannot be written.
bool WriteDemoObjectFiles(const std::string& directory);
// Chapter 12, pages 120 to 122, without a size of its own: the first two pages hold objects of a fixed
// size and keep theirs, the third stretches with the window.
DemoChapter DemoObjectsChapter();

} // namespace qrvdemo
