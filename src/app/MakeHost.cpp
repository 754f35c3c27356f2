#include "app/MakeHost.h"

#include <optional>
#include <utility>

#include "app/AutoRunHost.h"
#include "app/ExportHost.h"
#include "app/GifRecordingHost.h"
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
        backEnd = makeWindowHost({options.scale, options.fullscreen}, error);
    }
    if (!backEnd) {
        return nullptr;
    }
    std::optional<StreamingFile> wholeRunGif;
    if (!options.recordGifPath.empty()) {
        std::string reason;
        wholeRunGif = StreamingFile::create(options.recordGifPath, reason);
        if (!wholeRunGif) {
            error = "foodweb: --record-gif: " + reason;
            return nullptr;
        }
    }
    // From the back end outwards: the exports see every frame shown and
    // take the host keys; the key script types ahead of the back end's keys
    // and asks the exports for its {shot}s; auto-run types "s" over both,
    // and their keys stop it; the GIF capture sees every key the program
    // reads, so it keeps the frames each was read on; the recording sees
    // every key the program receives, scripted, typed or auto-run.
    auto exports = std::make_unique<ExportHost>(std::move(backEnd),
                                                ExportPaths{options.screenshotPath, options.textDumpPath});
    ExportHost& exportLayer = *exports;
    std::unique_ptr<Host> host = std::move(exports);
    if (!options.keys.empty()) {
        host = std::make_unique<KeyScriptHost>(std::move(host), options.keys, [&exportLayer](const std::string& path) {
            exportLayer.writeScreenshot(path, "{shot}");
        });
    }
    host = std::make_unique<AutoRunHost>(std::move(host), options.runRate);
    host = std::make_unique<GifRecordingHost>(
        std::move(host), std::move(wholeRunGif),
        options.headless ? GifRecording::Timing::FixedFrameRate : GifRecording::Timing::RealTime);
    if (!options.recordKeysPath.empty()) {
        host = std::make_unique<RecordingHost>(std::move(host), options.recordKeysPath);
    }
    return host;
}

}  // namespace foodweb
