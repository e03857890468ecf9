// The demo's Sound chapter: a chime that fades in and whose end moves the page on, a MIDI tune that fades
// out, and a track of the compact disc whose track files lie in cd/ beside the publication (scripts/play
// maps that folder as the CD-ROM drive). The sounds and a picture for each page are written beside the
// publication.
#pragma once

#include "qrvdemo/PublicationRootWriter.h"

#include <string>

namespace qrvdemo {

// Chapter 13, pages 60 to 62. The chime's page moves on when the chime ends, after kChimeMs; the others
// stay three seconds.
DemoChapter SoundChapter();
constexpr int32_t kChimeMs = 2400;

// Writes the chapter's sounds and pictures into the directory (that of the publication) and the disc's
// track into its cd/ folder; false when one cannot be written.
bool WriteDemoSoundFiles(const std::string& directory);

} // namespace qrvdemo
