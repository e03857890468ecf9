// The window system's side of the native hosting that loaded libraries ask for (platform/WinNativeHost.h).
#pragma once

// One turn of the library's event loop, when it set a hook; never re-entered.
void RunNativePumpHook();
// Whether a hook is set (waits for messages are then kept short).
bool HasNativePumpHook();
