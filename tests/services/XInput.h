// A click or keys on the X screen, pressed as a user would press them (through the server's test
// extension). Kept apart so that the X11 headers meet no other code.
#pragma once

#include <string>

// False without a display.
bool OpenXInput();
void CloseXInput();
// A click of the left button at a point of the screen; the pointer stays there.
void XClickAt(int x, int y);
// Each character of the text pressed and released as its key (letters and digits).
void XTypeKeys(const std::string& text);
