// What the rest of the platform may ask of the libraries that LoadLibraryA loaded.
#pragma once

#include <vector>

// The export of that name from every loaded library that has one, in the order the libraries were loaded.
std::vector<void*> ExportOfEveryLoadedLibrary(const char* name);
