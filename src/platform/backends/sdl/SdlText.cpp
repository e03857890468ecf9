// Text for SDL, which takes UTF-8, from the code page 1252 bytes that windows carry.
#include "platform/backends/sdl/SdlText.h"

#include "platform/WinCrt.h"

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
    return Utf8FromCp1252(line);
}
