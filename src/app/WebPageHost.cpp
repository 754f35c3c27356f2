// The web build's back end: the page takes the window's place.
#include "app/WindowModule.h"
#include "host/web/WebHost.h"

namespace foodweb {

std::unique_ptr<BackEnd> makeWindowHost(const WindowOptions& /*options*/, std::string& /*error*/) {
    return std::make_unique<WebHost>();
}

}  // namespace foodweb
