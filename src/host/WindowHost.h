// The window back end's entry. The window lives in a module of its own
// (sdl/, built as foodweb-window.so; ProgramFolders.h says where it lies)
// so that a headless run never maps the window system's libraries; the app
// layer loads it only when a window is asked for.
#pragma once

#include <string>

#include "host/BackEnd.h"

namespace foodweb {

// How the frame is scaled to the window.
enum class WindowScaling {
    Sharp,    // fills the frame's rectangle; a source edge blends at most one row or column
    Integer,  // whole multiples only, black borders around
    Nearest,  // fills the frame's rectangle with nearest neighbour
};

// The frame's shape on screen.
enum class WindowAspect {
    FourToThree,  // as a 4:3 monitor shows it: each pixel 1.2 times as high as wide
    Square,       // square pixels, the 320x200 shape
};

// How the window starts and shows the frame.
struct WindowOptions {
    int scale = 0;  // starting size N times the frame's shape; 0 lets the back end choose
    bool fullscreen = false;
    WindowScaling scaling = WindowScaling::Sharp;
    WindowAspect aspect = WindowAspect::FourToThree;
};

// The window module's file name, looked for only in the module folder of
// ProgramFolders.h.
inline constexpr const char* kWindowModuleFile = "foodweb-window.so";
// The one symbol the module exports: the function declared below.
inline constexpr const char* kWindowModuleEntry = "foodwebOpenWindowHost";

}  // namespace foodweb

// The module's entry: a new window back end owned by the caller, or null and a
// one-line message "foodweb: ..." in `error` (no display, no window system).
// The module and the program are built together from one tree, so C++ types
// may cross.
extern "C" foodweb::BackEnd* foodwebOpenWindowHost(const foodweb::WindowOptions& options, std::string& error);
