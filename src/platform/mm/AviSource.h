// AVI files for the digital-video device, through the AVI file library.
#pragma once

#include "platform/mm/MciVideo.h"

#include <memory>

// Null when the file cannot be read, has no video stream or no decoder for its frames.
std::unique_ptr<KMciFrameSource> OpenAviSource(const char* path);
