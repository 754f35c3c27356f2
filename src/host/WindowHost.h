// The window back end's entry. The window lives in a module of its own
// (sdl/, built as foodweb-window.so; ProgramFolders.h says where it lies)
// so that a headless run never maps the window system's libraries; the app
// layer loads it only when a window is asked for.
#pragma once

#include <string>

#include "host/Host.h"

namespace foodweb {

// How the window starts.
struct WindowOptions {
    int scale = 0;  // starting size 320N x 240N; 0 lets the back end choose
    bool fullscreen = false;
};

// The window module's file name, looked for only in the module folder of
// ProgramFolders.h.
inline constexpr const char* kWindowModuleFile = "foodweb-window.so";
// The one symbol the module exports: the function declared below.
inline constexpr const char* kWindowModuleEntry = "foodwebOpenWindowHost";

}  // namespace foodweb

// The module's entry: a new window host owned by the caller, or null and a
// one-line message "foodweb: ..." in `error` (no display, no window system).
// The module and the program are built together from one tree, so C++ types
// may cross.
extern "C" foodweb::Host* foodwebOpenWindowHost(const foodweb::WindowOptions& options, std::string& error);
