// JPEG files and Macintosh pictures of JPEG bands from bytes: any input gives a status or a whole packed
// DIB, never a crash, a hang, a leak or a read past the input.
#include "FuzzMemoryFile.h"
#include "FuzzPicture.h"
#include "render/QRVJpegImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryFile file(data, size);
    QRVImportContext context;
    context.path = "fuzz.jpg";
    if (readJpegFile(context, file) == 0)
        CheckPackedDib(context.result);
    else if (context.result)
        __builtin_trap();
    return 0;
}
