// Parses arbitrary bytes as a headless input script (QRV_SCRIPT).
#include "platform/backends/headless/HeadlessScript.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Passes the input with its explicit length, so zero bytes do not cut it short; inputs above 65536
// bytes are skipped and results dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000)
        return 0;
    std::vector<KScriptCommand> commands;
    std::string error;
    ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), commands, error);
    return 0;
}
