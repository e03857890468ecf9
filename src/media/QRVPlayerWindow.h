// The hidden window through which a player hears its device: message-only, the player's address in its
// user data, one message passed to the player and every other to the default procedure.
#pragma once

#include "platform/WinUser.h"

// Registers the class unless the application's instance has it, then makes the window; a failed
// registration reports error 1, a failed window error 2 to the application's error hook.
HWND CreatePlayerWindow(const char* className, WNDPROC procedure, int extraBytes, void* player);
// Forgets the player first, so that a message still queued finds nobody.
void DestroyPlayerWindow(HWND window);

template <class Player, UINT Message, void (Player::*Handler)()>
LRESULT CALLBACK PlayerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != Message)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (auto* player = reinterpret_cast<Player*>(GetWindowLongPtrA(hwnd, GWL_USERDATA)))
        (player->*Handler)();
    return 0;
}
