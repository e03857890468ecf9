/*
 * Turns both cursor failures of the list templates into std::logic_error, naming the cursor count
 * or the bad index.
 */
#include "foundation/KXListBase.h"

#include <stdexcept>
#include <string>

void KXListBase::ThrowCursorsExhausted(int32_t cursorCount) {
    throw std::logic_error("KXList: all " + std::to_string(cursorCount) + " iteration cursors are in use");
}

void KXListBase::ThrowBadCursor(int32_t index) {
    throw std::logic_error("KXList: no iteration cursor " + std::to_string(index));
}
