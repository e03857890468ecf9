// PCX files from bytes: any input gives a status or a whole packed DIB, never a crash, a hang or a read past
// the input.
#include "FuzzPicture.h"
#include "render/QRVPcxImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzContextImporter(data, size, "fuzz.pcx", readPcxFile);
}
