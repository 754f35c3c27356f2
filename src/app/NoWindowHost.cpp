// The stand-in for builds without the window back end.
#include "app/WindowModule.h"

namespace foodweb {

std::unique_ptr<BackEnd> makeWindowHost(const WindowOptions& /*options*/, std::string& error) {
    error = "foodweb: this build has no window; run with --headless";
    return nullptr;
}

}  // namespace foodweb
