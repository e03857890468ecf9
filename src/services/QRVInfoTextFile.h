// The text files that store-information actions read and write, named by Windows paths.
#pragma once

#include "foundation/KXString.h"

// The file's text as text-mode reading gives it, up to its first zero byte. False when the path names no
// regular file or the file cannot be opened; the text is then left alone.
bool ReadInfoTextFile(const char* path, KXString& text);

// Writes the text into a new file that replaces the old one, or at the end of the file (created when
// missing). False, with nothing written, when the path names something other than a regular file or the
// file cannot be opened.
bool WriteInfoTextFile(const char* path, const KXString& text, bool replace);
