// The text files that store-information actions read and write, named by Windows paths.
#pragma once

#include "foundation/KXString.h"

#include <string>
#include <vector>

// The file's text as text-mode reading gives it, up to its first zero byte. False when the path names no
// regular file or the file cannot be opened; the text is then left alone.
bool ReadInfoTextFile(const char* path, KXString& text);

// Writes the text into a new file that replaces the old one, or at the end of the file (created when
// missing). A name that the publication gave (rather than the reader) is written only on the drives or
// inside one of `places` (Windows directories); `places` is null for a name the reader chose. False, with
// nothing written and an error logged, for a name outside those places, a path that names something other
// than a regular file, or a file that cannot be opened.
bool WriteInfoTextFile(const char* path, const KXString& text, bool replace,
                       const std::vector<std::string>* places);
