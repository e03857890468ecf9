// The X11 window that shows an SDL window, kept apart so that the X11 headers meet no other code.
#pragma once

struct SDL_Window;

// False when the window is not shown through X11 (Wayland, another video driver).
bool SdlX11WindowOf(SDL_Window* window, void*& display, unsigned long& x11Window);
