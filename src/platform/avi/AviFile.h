// Ways into the AVI file library that Windows does not have: an AVI file held in memory (tests, fuzzing).
#pragma once

#include "platform/WinAVIFile.h"

#include <cstddef>
#include <cstdint>

// As AVIFileOpenA over `size` bytes that must outlive the file and its streams.
HRESULT AviFileOpenMemory(PAVIFILE* file, const uint8_t* data, size_t size);
