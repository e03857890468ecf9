// The calls of the Photo CD access library, a shared library of its own that the player loads from its own
// directory by the name below (the file pcdlib32.so there), and nowhere else.
#pragma once

#include "platform/WinMemory.h"

#include <cstdint>

inline constexpr const char* kPhotoCdLibraryName = "pcdlib32.dll";
// What PCDsetResolution and PCDsetFormat take: the Base picture (768 × 512), as 24-bit RGB.
inline constexpr int kPhotoCdBaseResolution = 2;
inline constexpr int kPhotoCdRgb24 = 2;

// done and total count the rows converted so far; user is the word given with the callback.
using PhotoCdProgress = void (*)(int16_t done, int16_t total, uint32_t user);

extern "C" {
// 0 with a handle when the file at the host path is an image pac the library reads.
using PCDopenFunction = int (*)(const char* path, uint32_t* handle);
using PCDsetProgressFunction = void (*)(uint32_t handle, PhotoCdProgress progress, uint32_t user);
using PCDsetResolutionFunction = void (*)(uint32_t handle, int resolution);
using PCDsetFormatFunction = void (*)(uint32_t handle, int format);
// 0 with a movable global block holding the picture as a packed DIB, which the caller then owns.
using PCDloadImageFunction = uint16_t (*)(uint32_t handle, int flags, HGLOBAL* image);
using PCDcloseFunction = void (*)(uint32_t handle);
}
