// A lost X display would make Xlib print its own message and exit the
// process from deep inside whatever call met it. The watch takes both ends
// of that over:
//   - the connection lost (the server gone, the window's client killed by
//     it): where the machine's libX11 lets a program take that end over
//     (XSetIOErrorExitHandler, libX11 1.7 and later), Xlib then marks the
//     connection dead and returns to its caller, and every later call on
//     the connection does nothing;
//   - the window destroyed by another client (a window manager's or a
//     tool's "close" that does not ask first): every later request on it
//     fails with BadWindow or BadDrawable, which Xlib's default error
//     handler would print and exit on; those errors are taken quietly.
// The back end finds out from x11DisplayLost() at its next poll, and
// makes no more calls on the window.
#pragma once

struct SDL_Window;

namespace foodweb {

// Watches the connection the window lives on, and the window; does nothing
// for a window that is not on X11. A later call watches the later window.
void watchX11Connection(SDL_Window* window);

// Whether a watched connection, or the window watched, was lost.
bool x11DisplayLost();

}  // namespace foodweb
