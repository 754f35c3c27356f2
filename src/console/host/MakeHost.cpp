// Choosing the back end. Kept apart from the command-line parser so that
// the parser links without any window back end.
#include <utility>

#include "console/host/CommandLine.h"
#include "console/host/HeadlessHost.h"
#include "console/host/RecordingHost.h"
#include "console/host/WindowHost.h"

namespace foodweb {

std::unique_ptr<Host> makeHost(const HostOptions& options, std::string& error) {
    std::unique_ptr<Host> host =
        options.headless ? std::make_unique<HeadlessHost>(options) : makeWindowHost(options, error);
    if (host && !options.recordKeysPath.empty()) {
        host = std::make_unique<RecordingHost>(std::move(host), options.recordKeysPath);
    }
    return host;
}

}  // namespace foodweb
