// Reading cursor files (.cur, and .ani animations of them) into pictures the backends can show.
#pragma once

#include "platform/Backend.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One step of an animated cursor: the frame shown and for how long, in 1/60 s ("jiffies").
struct KCursorStep {
    uint32_t frame = 0;
    uint32_t jiffies = 0;
};

// A cursor read from a file: one frame for a .cur, a sequence of steps for an .ani.
struct KCursorFile {
    std::vector<KCursorImage> frames;
    std::vector<KCursorStep> steps; // empty for a still cursor
};

// Limits on what a cursor file may ask for; anything beyond them fails the read.
inline constexpr size_t kMaxCursorFileBytes = 16u << 20;
inline constexpr int32_t kMaxCursorSide = 256;
inline constexpr uint32_t kMaxCursorFrames = 1024;
inline constexpr uint32_t kMaxCursorSteps = 4096;

// Reads a .cur (or .ico) file, taking the image nearest the system cursor size, or an .ani file. Every
// count, size and offset is checked against the bytes given; false for anything malformed or unsupported
// (PNG-compressed images among them).
bool ReadCursorFile(const uint8_t* data, size_t size, KCursorFile& cursor);
