// Text for SDL, which takes UTF-8, from the code page 1252 bytes that windows carry.
#pragma once

#include <string>

// A window title shows one line: line breaks and tabs become single spaces.
std::string TitleFromCp1252(const std::string& text);
