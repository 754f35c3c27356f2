// The window back end's entry points. The window lives in a module of its
// own (sdl/, built as foodweb-window.so beside the program) so that a
// headless run never maps the window system's libraries; the program loads
// it only when a window is asked for. Without a window in the build, a
// stand-in reports that there is none.
#pragma once

#include <memory>
#include <string>

#include "console/host/CommandLine.h"
#include "console/host/Host.h"

namespace foodweb {

// Opens the window. Without a display, without the window module, or without
// a window in this build returns null and a one-line message saying that
// --headless runs without one.
std::unique_ptr<Host> makeWindowHost(const HostOptions& options, std::string& error);

// The window module's file name, looked for only in the program's own folder.
inline constexpr const char* kWindowModuleFile = "foodweb-window.so";
// The one symbol the module exports: the function declared below.
inline constexpr const char* kWindowModuleEntry = "foodwebOpenWindowHost";

}  // namespace foodweb

// The module's entry, as makeWindowHost promises: a new window host owned by
// the caller, or null and the message in `error`. The module and the program
// are built together from one tree, so C++ types may cross.
extern "C" foodweb::Host* foodwebOpenWindowHost(const foodweb::HostOptions& options, std::string& error);
