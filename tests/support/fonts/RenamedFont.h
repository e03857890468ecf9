// Font files for tests: a Debian font copied with its family renamed to one the system lacks, so that
// only the copy can answer to the name.
#pragma once

#include <string>
#include <utility>

// Replaces every occurrence of a name, in single-byte and in UTF-16BE form, by one of the same length.
inline void RenameFontFamily(std::string& bytes, const std::string& from, const std::string& to) {
    auto wide = [](const std::string& s) {
        std::string w;
        for (char c : s) {
            w += '\0';
            w += c;
        }
        return w;
    };
    for (const auto& [a, b] : {std::pair{from, to}, std::pair{wide(from), wide(to)}})
        for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size()))
            bytes.replace(at, a.size(), b);
}
