// The demo's Motion chapter: a picture that flies in from the left and out at the top beside one that
// bounces without end, a slideshow of three pictures with Blind, Slide and Zoom and its Previous, Next,
// Stop and Play buttons, and a slideshow in folder mode with a Fade over the pictures in slides/.
#pragma once

#include "qrvdemo/PublicationRootWriter.h"

#include <string>

namespace qrvdemo {

// Chapter 10, pages 40 to 42; each page stays for the times below.
DemoChapter MotionChapter();
constexpr int32_t kMotionPageMs = 6000;

// Writes the chapter's pictures into the directory (that of the publication), the folder slideshow's into
// its slides/ folder; false when one cannot be written.
bool WriteDemoMotionFiles(const std::string& directory);

} // namespace qrvdemo
