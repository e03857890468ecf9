// Cursor files (.cur, .ico and .ani) from bytes: every read checked, never a crash or a hang.
#include "platform/winsys/CursorFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KCursorFile cursor;
    if (ReadCursorFile(data, size, cursor)) {
        // What was read must be whole: every step names a frame, every frame has all its pixels.
        for (const KCursorStep& step : cursor.steps) {
            if (step.frame >= cursor.frames.size()) {
                __builtin_trap();
            }
        }
        for (const KCursorImage& image : cursor.frames) {
            if (image.argb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
