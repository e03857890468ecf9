// Text for SDL, which takes UTF-8, from the code page 1252 bytes that windows carry.
#include "platform/backends/sdl/SdlText.h"

#include <cstdint>

namespace {

// 0x80..0x9F, where code page 1252 departs from Latin-1; the five unassigned bytes map to themselves.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return byte;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text)
        AppendUtf8(out, CodePointOf(byte));
    return out;
}

std::string TitleFromCp1252(const std::string& text) {
    std::string line;
    bool breakPending = false;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\t') {
            breakPending = true;
            continue;
        }
        if (breakPending && !line.empty() && line.back() != ' ' && c != ' ')
            line += ' ';
        breakPending = false;
        line += c;
    }
    return Cp1252ToUtf8(line);
}
