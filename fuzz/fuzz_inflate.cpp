// The inflater alone: any bytes, fed and drained in pieces the input chooses, end with a result of the
// format's table and never write past the output room.
#include "render/QRVInflateState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t inPiece = 1 + data[0] % 64, outPiece = 1 + size_t(data[1]) * 97;
    data += 2;
    size -= 2;
    QRVInflateState state;
    if (state.Start() != QRVInflateState::kProgress)
        __builtin_trap();
    std::vector<uint8_t> out(outPiece);
    size_t fed = 0, total = 0;
    state.SetInput(data, 0);
    for (int step = 0; step < 1000000; ++step) {
        if (state.GetInputLeft() == 0 && fed < size) {
            const size_t n = size - fed < inPiece ? size - fed : inPiece;
            state.SetInput(data + fed, uint32_t(n));
            fed += n;
        }
        state.SetOutput(out.data(), uint32_t(out.size()));
        const int result = state.Run();
        const size_t produced = out.size() - state.GetOutputRoom();
        total += produced;
        if (result < -5 || result > 1 || result == -1)
            __builtin_trap();
        if (result != QRVInflateState::kProgress || total > (size_t(64) << 20))
            return 0;
        if (produced == 0 && state.GetInputLeft() == 0 && fed == size)
            return 0;
    }
    return 0;
}
