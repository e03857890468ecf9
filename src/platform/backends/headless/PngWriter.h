// Writes 24-bit pictures as PNG files (screen shots of the headless backend, printed pages).
#pragma once

#include "platform/Surface.h"

#include <string>

// Writes the surface's pixels (blue, green, red rows) as an 8-bit RGB PNG; false when the file fails. With
// allowGrey, a surface whose every pixel is a grey is written as 8-bit greyscale instead: the same pixels
// in a third of the bytes (printed text pages).
bool WriteSurfacePng(const std::string& path, const KSurface& surface, bool allowGrey = false);
// Reads an 8-bit RGB or RGBA PNG back into a surface (tests); false when it is not one.
bool ReadSurfacePng(const std::string& path, KSurface& surface);
