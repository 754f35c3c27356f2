// The web build's back end: the page takes the window's place.
#include "app/OutputFile.h"
#include "app/TextDump.h"
#include "app/WindowModule.h"
#include "host/web/WebHost.h"

namespace foodweb {

std::unique_ptr<BackEnd> makeWindowHost(const WindowOptions& /*options*/, std::string& /*error*/) {
    // The page reads the screen's text as the text dump does. Its devices
    // (the series, the key recording) are written at once before the page
    // runs: it sees nothing sooner.
    OutputStream::holdStraightThroughWrites(true);
    return std::make_unique<WebHost>(textDumpOf, OutputStream::flushHeldWrites);
}

}  // namespace foodweb
