/*
 * Asks SDL for a window's native handles and passes on the X11 ones; on false both outputs stay
 * untouched.
 */
#include "platform/backends/sdl/SdlNative.h"

#include <SDL.h>
#include <SDL_syswm.h>

bool SdlX11WindowOf(SDL_Window* window, void*& display, unsigned long& x11Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL requires the version to be set before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    x11Window = info.info.x11.window;
    return true;
#else
    (void)window;
    (void)display;
    (void)x11Window;
    return false;
#endif
}
