// Films for the tests of the digital-video device, written at test time by libavformat and libavcodec:
// a QuickTime file of lossless PNG frames, each filled with the colour a function gives its index.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qrvbuild {

struct FilmFields {
    int32_t width = 40;
    int32_t height = 20;
    int32_t frames = 30;
    // Frames a second.
    int32_t rate = 15;
    // 0x00bbggrr of frame n.
    std::function<uint32_t(int32_t)> colourOf;
    // A second of a 440 Hz tone at 22050 Hz mono, when set.
    bool withSound = false;
};

// False when a library call fails.
bool WriteFilm(const std::string& path, const FilmFields& fields);

} // namespace qrvbuild
