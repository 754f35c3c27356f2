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
//
// The window's wait for input is done here too, on the connection itself:
// SDL's own wait starts again after a signal, and spins without end on a
// connection that is lost while it waits.
#pragma once

struct SDL_Window;

namespace foodweb {

// Watches the connection the window lives on, and the window; does nothing
// for a window that is not on X11. A later call watches the later window.
void watchX11Connection(SDL_Window* window);

// Whether a watched connection, or the window watched, was lost.
bool x11DisplayLost();

// Sleeps until the window's X connection has input, `wakeDescriptor` is
// readable (-1: none), a signal comes or `timeoutMilliseconds` pass (-1: no
// limit), once the requests Xlib holds are sent; at once when input is
// already queued or the display is lost. False, at once, for a window
// that is not on X11.
bool waitForX11Input(SDL_Window* window, int wakeDescriptor, int timeoutMilliseconds);

}  // namespace foodweb
