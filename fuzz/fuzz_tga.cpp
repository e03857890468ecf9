// TGA files from bytes: any input gives a status or a whole packed DIB, never a crash, a hang or a read past
// the input.
#include "FuzzMemoryFile.h"
#include "FuzzPicture.h"
#include "render/QRVTgaImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryFile file(data, size);
    QRVImportContext context;
    context.path = "fuzz.tga";
    if (readTgaFile(context, file) == 0)
        CheckPackedDib(context.result);
    else if (context.result)
        __builtin_trap();
    return 0;
}
