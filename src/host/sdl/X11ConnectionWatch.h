// A lost X connection (the server gone, the window's client killed by it)
// would make Xlib print its own message and exit the process from deep
// inside whatever call met it. Where the machine's libX11 lets a program
// take that end over (XSetIOErrorExitHandler, libX11 1.7 and later), the
// watch does: Xlib then marks the connection dead and returns to its
// caller, every later call on the connection does nothing, and the back end
// finds out from x11ConnectionLost() at its next poll.
#pragma once

struct SDL_Window;

namespace foodweb {

// Watches the connection the window lives on; does nothing for a window
// that is not on X11, or with a libX11 that cannot hand the end over.
void watchX11Connection(SDL_Window* window);

// Whether a watched connection was lost.
bool x11ConnectionLost();

}  // namespace foodweb
