// Kept apart from SdlHost.cpp: SDL_syswm.h brings Xlib's header, whose
// macros (None, Window) clash with the back end's names.
#include "host/sdl/X11ConnectionWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>

#include <atomic>

namespace foodweb {
namespace {

std::atomic<bool> displayLost{false};
// The window watched: errors about it mean it is gone.
std::atomic<XID> watchedWindow{0};
// The handler in place before ours (SDL's, which hands on to Xlib's), for
// errors that are not the window's.
XErrorHandler earlierErrorHandler = nullptr;

// Xlib's own handler prints its message; the back end says it in its words.
int stayQuiet(Display*) {
    return 0;
}

// Returning (instead of exiting, as Xlib's default does) leaves the
// connection marked dead and lets the call that met the loss return.
void noteLoss(Display*, void*) {
    displayLost = true;
}

// A request on a window another client destroyed fails with the window's
// id as the resource; once it is gone, every request that names it or a
// drawable of it may fail the same way.
int noteWindowGone(Display* display, XErrorEvent* error) {
    const bool aboutTheWindow = watchedWindow != 0 && error->resourceid == watchedWindow;
    if (aboutTheWindow || (displayLost && (error->error_code == BadWindow || error->error_code == BadDrawable))) {
        displayLost = true;
        return 0;
    }
    return earlierErrorHandler ? earlierErrorHandler(display, error) : 0;
}

}  // namespace

void watchX11Connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watchedWindow = info.info.x11.window;
    // The module links the libX11 that SDL loads, so these are the handlers
    // SDL's own calls go through.
    XSetIOErrorHandler(stayQuiet);
    XSetIOErrorExitHandler(info.info.x11.display, noteLoss, nullptr);
    const XErrorHandler earlier = XSetErrorHandler(noteWindowGone);
    if (earlier != noteWindowGone) {
        earlierErrorHandler = earlier;
    }
}

bool x11DisplayLost() {
    return displayLost;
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
    if (XEventsQueued(display, QueuedAfterFlush) > 0 || displayLost) {
        return true;
    }
    pollfd watched[] = {{ConnectionNumber(display), POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
    // Interrupted by a signal (EINTR), it returns as woken.
    ::poll(watched, wakeDescriptor >= 0 ? 2 : 1, timeoutMilliseconds);
    return true;
}

}  // namespace foodweb
