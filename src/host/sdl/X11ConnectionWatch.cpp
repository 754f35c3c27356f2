// Kept apart from SdlHost.cpp: SDL_syswm.h brings Xlib's header, whose
// macros (None, Window) clash with the back end's names.
#include "host/sdl/X11ConnectionWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>

namespace foodweb {
namespace {

std::atomic<bool> connectionLost{false};

// Xlib's own handler prints its message; the back end says it in its words.
int stayQuiet(Display*) {
    return 0;
}

// Returning (instead of exiting, as Xlib's default does) leaves the
// connection marked dead and lets the call that met the loss return.
void noteLoss(Display*, void*) {
    connectionLost = true;
}

}  // namespace

void watchX11Connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    // The module links the libX11 that SDL loads, so these are the handlers
    // SDL's own calls go through.
    XSetIOErrorHandler(stayQuiet);
    XSetIOErrorExitHandler(info.info.x11.display, noteLoss, nullptr);
}

bool x11ConnectionLost() {
    return connectionLost;
}

}  // namespace foodweb
