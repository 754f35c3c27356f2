#include "app/MakeHost.h"

#include <utility>

#include "app/ExportHost.h"
#include "app/KeyScriptHost.h"
#include "app/RecordingHost.h"
#include "app/WindowModule.h"
#include "host/headless/HeadlessHost.h"

namespace foodweb {

std::unique_ptr<Host> makeHost(const HostOptions& options, std::string& error) {
    std::unique_ptr<Host> backEnd;
    if (options.headless) {
        backEnd = std::make_unique<HeadlessHost>();
    } else {
        backEnd = makeWindowHost({options.scale, options.fullscreen, options.scaling, options.aspect}, error);
    }
    if (!backEnd) {
        return nullptr;
    }
    // From the back end outwards: the exports see every frame shown and
    // take the host keys; the key script types ahead of the back end's keys
    // and asks the exports for its {shot}s; the recording sees every key
    // the program receives, scripted or typed.
    auto exports = std::make_unique<ExportHost>(std::move(backEnd),
                                                ExportPaths{options.screenshotPath, options.textDumpPath});
    ExportHost& exportLayer = *exports;
    std::unique_ptr<Host> host = std::move(exports);
    if (!options.keys.empty()) {
        host = std::make_unique<KeyScriptHost>(std::move(host), options.keys, [&exportLayer](const std::string& path) {
            exportLayer.writeScreenshot(path, "{shot}");
        });
    }
    if (!options.recordKeysPath.empty()) {
        host = std::make_unique<RecordingHost>(std::move(host), options.recordKeysPath);
    }
    return host;
}

}  // namespace foodweb
