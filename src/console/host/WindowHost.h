// The window back end's entry point. Built from sdl/ when the window is
// enabled; otherwise a stand-in reports that this build has no window.
#pragma once

#include <memory>
#include <string>

#include "console/host/CommandLine.h"
#include "console/host/Host.h"

namespace foodweb {

// Opens the window. Without a display (or without a window in this build)
// returns null and a one-line message saying that --headless runs without one.
std::unique_ptr<Host> makeWindowHost(const HostOptions& options, std::string& error);

}  // namespace foodweb
