#include "qrvdemo/DemoCursor.h"

#include <fstream>

namespace qrvdemo {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The arrow: the triangle (0,0), (0,24), (17,17), with a one-pixel white rim around a teal body.
bool InArrow(int x, int y) {
    return x >= 0 && y >= 0 && x <= y && 17 * y + 7 * x <= 17 * 24;
}

bool OnRim(int x, int y) {
    return InArrow(x, y) &&
           !(InArrow(x - 1, y) && InArrow(x + 1, y) && InArrow(x, y - 1) && InArrow(x, y + 1));
}

// The image entry's body: the header (twice the height: colour rows, then the mask), the BGRA rows and the
// 1-bit AND rows, both from the bottom row up.
std::vector<uint8_t> ImageBody() {
    std::vector<uint8_t> body;
    Put32(body, 40);
    Put32(body, kCursorSide);
    Put32(body, 2 * kCursorSide);
    Put16(body, 1);
    Put16(body, 32);
    for (int i = 0; i < 6; ++i)
        Put32(body, 0);
    for (int y = kCursorSide - 1; y >= 0; --y) {
        for (int x = 0; x < kCursorSide; ++x) {
            const bool inside = InArrow(x, y);
            const uint32_t colour = !inside ? 0 : OnRim(x, y) ? 0xFFFFFFFFu : 0xFF808000u;
            Put32(body, colour);
        }
    }
    for (int y = kCursorSide - 1; y >= 0; --y) {
        uint32_t bits = 0;
        for (int x = 0; x < kCursorSide; ++x)
            if (!InArrow(x, y))
                bits |= 0x80000000u >> x;
        // The row's bytes from its left edge.
        body.push_back(static_cast<uint8_t>(bits >> 24));
        body.push_back(static_cast<uint8_t>(bits >> 16));
        body.push_back(static_cast<uint8_t>(bits >> 8));
        body.push_back(static_cast<uint8_t>(bits));
    }
    return body;
}

} // namespace

std::vector<uint8_t> DemoCursorFile() {
    const std::vector<uint8_t> body = ImageBody();
    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 2); // a cursor
    Put16(file, 1);
    file.push_back(kCursorSide);
    file.push_back(kCursorSide);
    file.push_back(0);
    file.push_back(0);
    Put16(file, 0); // hot spot x
    Put16(file, 0); // hot spot y
    Put32(file, static_cast<uint32_t>(body.size()));
    Put32(file, 6 + 16);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

bool WriteDemoCursor(const std::string& path) {
    const std::vector<uint8_t> bytes = DemoCursorFile();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace qrvdemo
