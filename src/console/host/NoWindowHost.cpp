// The stand-in for builds without the window back end.
#include "console/host/WindowHost.h"

namespace foodweb {

std::unique_ptr<Host> makeWindowHost(const HostOptions& /*options*/, std::string& error) {
    error = "foodweb: this build has no window; run with --headless";
    return nullptr;
}

}  // namespace foodweb
