// MPEG and QuickTime films for the digital-video device, through libavformat and libavcodec.
#pragma once

#include "platform/mm/MciVideo.h"

#include <memory>

// Null when the file cannot be read, has no video stream, no decoder for it, or frames beyond the caps.
std::unique_ptr<KMciFrameSource> OpenFilmSource(const char* path);
