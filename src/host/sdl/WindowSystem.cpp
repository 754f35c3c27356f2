/*
 * Goes past SDL to Xlib for two jobs: writing a window's title and finding out whether a window
 * manager is there. Both entry points first ask SDL for the native display, and the X11 steps run
 * only when the build has that driver and the window lives on it. The X11 helpers keep no state,
 * but the check swaps Xlib's process-wide error handler for a moment.
 */
#include "host/sdl/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace foodweb {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window named by `owner`'s _NET_SUPPORTING_WM_CHECK property, or 0.
::Window supportingWindow(::Display* display, ::Window owner) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    // Xlib hands back format-32 items as longs, whatever their size on the wire, so the cast below
    // reads a whole Window. A missing property also returns Success, with type None, which the
    // type test turns into 0.
    if (XGetWindowProperty(display, owner, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && count == 1) {
            named = *reinterpret_cast<::Window*>(data);
        }
        XFree(data);
    }
    return named;
}

// A running window manager keeps a child window that names itself; one that
// died leaves the root's property pointing at a window that is gone or
// names nothing.
bool windowManagerRuns(::Display* display) {
    const ::Window child = supportingWindow(display, DefaultRootWindow(display));
    if (child == 0) {
        return false;
    }
    // The child may already be gone, and Xlib's default handler would end the process on the
    // resulting BadWindow.
    auto* previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    const bool alive = supportingWindow(display, child) == child;
    // Errors still under way must arrive before the old handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    return alive;
}

// The title in Latin-1: characters outside it become '-'.
std::string latin1Title(const std::string& utf8) {
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Keeps the lead byte's payload bits: for C3 A9 the length is 2, the mask 0x1F leaves 3,
        // and 3 << 6 | 0x29 gives E9, é.
        unsigned codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            codePoint = codePoint << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        latin1 += codePoint < 0x100 ? static_cast<char>(codePoint) : '-';
        i += length;
    }
    return latin1;
}

void setTextProperty(::Display* display, ::Window window, Atom name, Atom type, const std::string& text) {
    XChangeProperty(display, window, name, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}
#endif

}  // namespace

void setWindowTitle(SDL_Window* window, const std::string& title) {
    SDL_SetWindowTitle(window, title.c_str());
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Display* display = info.info.x11.display;
        const ::Window xWindow = info.info.x11.window;
        // Must follow SDL_SetWindowTitle, which writes the same properties.
        setTextProperty(display, xWindow, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), title);
        setTextProperty(display, xWindow, XA_WM_NAME, XA_STRING, latin1Title(title));
        XFlush(display);
    }
#endif
}

bool windowManagerTakesFullScreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        return true;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        return windowManagerRuns(info.info.x11.display);
    }
#endif
    return true;
}

}  // namespace foodweb
