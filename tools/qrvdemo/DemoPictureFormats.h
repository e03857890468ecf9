// The files of the demo's third page of pictures: a run-length TGA stored top row first, a colour and a
// grey JPEG, a Macintosh picture of two JPEG bands, a CGM drawing and a Photo CD image pac.
#pragma once

#include <string>

namespace qrvdemo {

// Writes them into the directory (that of the publication); false when one cannot be written.
bool WriteDemoFormatFiles(const std::string& directory);

} // namespace qrvdemo
