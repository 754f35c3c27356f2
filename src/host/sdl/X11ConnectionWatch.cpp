// Kept apart from SdlHost.cpp: SDL_syswm.h brings Xlib's header, whose
// macros (None, Window) clash with the back end's names.
#include "X11ConnectionWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace foodweb {
namespace {

std::atomic<bool> connectionLost{false};

using IoErrorHandler = int (*)(Display*);
using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);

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
    // The library SDL opened for itself: it is loaded already, so this only
    // finds it, and the functions found are those SDL's calls go through.
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library) {
        return;
    }
    auto setExitHandler = reinterpret_cast<SetIoErrorExitHandler>(::dlsym(library, "XSetIOErrorExitHandler"));
    auto setHandler = reinterpret_cast<SetIoErrorHandler>(::dlsym(library, "XSetIOErrorHandler"));
    if (setExitHandler && setHandler) {
        setHandler(stayQuiet);
        setExitHandler(info.info.x11.display, noteLoss, nullptr);
    }
    ::dlclose(library);  // SDL's own reference keeps it loaded
}

bool x11ConnectionLost() {
    return connectionLost;
}

}  // namespace foodweb
