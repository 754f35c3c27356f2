// Opening the window back end from the app layer: the module loader in
// builds with a window, a stand-in in builds without one.
#pragma once

#include <memory>
#include <string>

#include "host/WindowHost.h"

namespace foodweb {

// Opens the window. Without a display, without the window module, or without
// a window in this build returns null and a one-line message saying that
// --headless runs without one.
std::unique_ptr<BackEnd> makeWindowHost(const WindowOptions& options, std::string& error);

}  // namespace foodweb
