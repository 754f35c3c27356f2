// A lost X connection (the server gone, the window's client killed by it)
// would make Xlib print its own message and exit the process from deep
// inside whatever call met it. Where the machine's libX11 lets a program
// take that end over (XSetIOErrorExitHandler, libX11 1.7 and later), the
// watch does: Xlib then marks the connection dead and returns to its
// caller, every later call on the connection does nothing, and the back end
// finds out from x11ConnectionLost() at its next poll.
//
// The window's wait for input is done here too, on the connection itself:
// SDL's own wait starts again after a signal, and spins without end on a
// connection that is lost while it waits.
#pragma once

struct SDL_Window;

namespace foodweb {

// Watches the connection the window lives on; does nothing for a window
// that is not on X11, or with a libX11 that cannot hand the end over.
void watchX11Connection(SDL_Window* window);

// Whether a watched connection was lost.
bool x11ConnectionLost();

// Sleeps until the window's X connection has input, `wakeDescriptor` is
// readable (-1: none), a signal comes or `timeoutMilliseconds` pass (-1: no
// limit), once the requests Xlib holds are sent; at once when input is
// already queued or the connection is lost. False, at once, for a window
// that is not on X11.
bool waitForX11Input(SDL_Window* window, int wakeDescriptor, int timeoutMilliseconds);

}  // namespace foodweb
