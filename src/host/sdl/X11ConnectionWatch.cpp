// Kept apart from SdlHost.cpp: SDL_syswm.h brings Xlib's header, whose
// macros (None, Window) clash with the back end's names.
#include "host/sdl/X11ConnectionWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>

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

bool waitForX11Input(SDL_Window* window, int wakeDescriptor, int timeoutMilliseconds) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    // Sends what Xlib holds (the frame just presented, say) and reads in
    // what the server sent: events Xlib has queued need no wait.
    if (XEventsQueued(display, QueuedAfterFlush) > 0 || connectionLost) {
        return true;
    }
    pollfd watched[] = {{ConnectionNumber(display), POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
    // Interrupted by a signal (EINTR), it returns as woken.
    ::poll(watched, wakeDescriptor >= 0 ? 2 : 1, timeoutMilliseconds);
    return true;
}

}  // namespace foodweb
