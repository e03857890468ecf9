// The demo's own pointer: a 32 x 32 arrow drawn here and written as a .cur file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrvdemo {

constexpr int kCursorSide = 32;

// The bytes of a .cur file of one 32-bit image with its AND mask; the hot spot is the arrow's tip (0, 0).
std::vector<uint8_t> DemoCursorFile();
bool WriteDemoCursor(const std::string& path);

} // namespace qrvdemo
