// BMP files from bytes: any input gives a status or a whole packed DIB, never a crash, a hang or a read past
// the input.
#include "FuzzMemoryFile.h"
#include "FuzzPicture.h"
#include "render/QRVBmpImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryFile file(data, size);
    HGLOBAL picture{};
    uint16_t status = 0;
    if (readBmpFile(file, picture, status))
        CheckPackedDib(picture);
    else if (picture || status == 0)
        __builtin_trap();
    return 0;
}
