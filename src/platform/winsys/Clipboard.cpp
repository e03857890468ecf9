// The clipboard of text: the backend keeps the text itself (in-process or the desktop's), the window
// system only the open state and the memory blocks it owns while open.
#include "platform/Backend.h"
#include "platform/WinMemory.h"
#include "platform/WinUser.h"
#include "platform/winsys/WinSysState.h"

#include <cstring>

namespace {

void FreeClipboardBlocks(KWinSys& sys) {
    // Every block is freed exactly here, so handles that SetClipboardData took over or
    // GetClipboardData returned stop being usable once the clipboard is closed or emptied.
    for (HGLOBAL block : sys.clipboardBlocks)
        GlobalFree(block);
    sys.clipboardBlocks.clear();
}

} // namespace

BOOL OpenClipboard(HWND) {
    KWinSys& sys = WinSys();
    // The open state does not nest: a second open fails until CloseClipboard, whichever window
    // asks.
    if (sys.clipboardOpen || sys.clipboardOpenFails)
        return FALSE;
    sys.clipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    KWinSys& sys = WinSys();
    if (!sys.clipboardOpen)
        return FALSE;
    // Only the blocks go; the text stays with the backend and can be read after the next open.
    FreeClipboardBlocks(sys);
    sys.clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    KWinSys& sys = WinSys();
    if (!sys.clipboardOpen)
        return FALSE;
    FreeClipboardBlocks(sys);
    sys.backend->ClearClipboard();
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL memory) {
    KWinSys& sys = WinSys();
    // A null return from here or from the failed lock below leaves the block with the caller;
    // ownership passes only at the push_back.
    if (!sys.clipboardOpen || format != CF_TEXT || !memory)
        return HGLOBAL();
    const auto* bytes = static_cast<const char*>(GlobalLock(memory));
    if (!bytes)
        return HGLOBAL();
    const size_t size = GlobalSize(memory);
    // The block may be larger than its text: "abc" with its terminator in 16 bytes gives length 3.
    // Without a terminator the whole block is the text, and nothing past it is read.
    const void* zero = std::memchr(bytes, 0, size);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
    sys.backend->SetClipboardText(std::string(bytes, length));
    GlobalUnlock(memory);
    sys.clipboardBlocks.push_back(memory);
    return memory;
}

HGLOBAL GetClipboardData(UINT format) {
    KWinSys& sys = WinSys();
    std::string text;
    if (!sys.clipboardOpen || format != CF_TEXT || !sys.backend->GetClipboardText(text))
        return HGLOBAL();
    // Each call makes a new block, with one byte more than the text for the terminator.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return HGLOBAL();
    }
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    GlobalUnlock(block);
    sys.clipboardBlocks.push_back(block);
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    // Works without opening the clipboard; the text is fetched only to learn whether there is one.
    std::string text;
    return format == CF_TEXT && WinSys().backend->GetClipboardText(text) ? TRUE : FALSE;
}

void SetClipboardOpenFailsForTesting(bool fails) {
    WinSys().clipboardOpenFails = fails;
}
