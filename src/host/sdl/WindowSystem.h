// What the back end asks of the window system beneath SDL, where SDL's own
// answer falls short. Kept in a file of its own so that the X headers'
// macros stay out of the rest of the back end.
#pragma once

#include <string>

struct SDL_Window;

namespace foodweb {

// True when a window manager runs that takes full-screen requests for the
// window: on X, one that announces itself on the root window as the
// window managers agree to (_NET_SUPPORTING_WM_CHECK); on other
// window systems always. Without one, an X server leaves a full-screen
// request unanswered and the window keeps its size.
bool windowManagerTakesFullScreen(SDL_Window* window);

// Sets the window's title, given in UTF-8. On X, SDL converts a title
// outside ASCII through the process's locale, which the program leaves at
// "C": the window manager's UTF-8 name (_NET_WM_NAME) would keep the old
// title and the Latin-1 one (WM_NAME) would show the bytes as accented
// letters. Both are written here: UTF-8 as it is, Latin-1 with characters
// it lacks as '-'.
void setWindowTitle(SDL_Window* window, const std::string& title);

}  // namespace foodweb
