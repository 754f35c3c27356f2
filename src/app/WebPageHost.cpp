// The web build's back end: the page takes the window's place.
#include "app/TextDump.h"
#include "app/WindowModule.h"
#include "host/web/WebHost.h"

namespace foodweb {

std::unique_ptr<BackEnd> makeWindowHost(const WindowOptions& /*options*/, std::string& /*error*/) {
    // The page reads the screen's text as the text dump does.
    return std::make_unique<WebHost>(textDumpOf);
}

}  // namespace foodweb
