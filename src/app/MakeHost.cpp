#include "app/MakeHost.h"

#include <string_view>
#include <utility>

#include "app/AutoRunHost.h"
#include "app/ExportHost.h"
#include "app/GifRecordingHost.h"
#include "app/KeyScriptHost.h"
#include "app/RecordingHost.h"
#include "app/SignalHost.h"
#include "app/WindowModule.h"
#include "host/headless/HeadlessHost.h"

namespace foodweb {

std::unique_ptr<Host> makeHost(HostOptions options, OutputFailures& failures, std::string& error) {
    std::unique_ptr<Host> backEnd;
    if (options.headless) {
        backEnd = std::make_unique<HeadlessHost>();
    } else {
        backEnd = makeWindowHost({options.scale, options.fullscreen, options.scaling, options.aspect}, error);
    }
    if (!backEnd) {
        return nullptr;
    }
    // Opened once nothing else can refuse the run. A stream goes into a
    // temporary file until it is finished, so one that cannot be opened
    // discards those opened before it and leaves every target as it was.
    std::unique_ptr<OutputStream> wholeRunGif;
    std::unique_ptr<OutputStream> recording;
    const struct {
        std::string_view option;
        const std::string& path;
        std::unique_ptr<OutputStream>& stream;
    } streams[] = {{"--record-gif", options.recordGifPath, wholeRunGif},
                   {"--record-keys", options.recordKeysPath, recording}};
    for (const auto& output : streams) {
        if (output.path.empty()) {
            continue;
        }
        std::string reason;
        output.stream = OutputStream::open(output.path, reason);
        if (!output.stream) {
            error = "foodweb: " + std::string(output.option) + ": " + reason;
            for (const auto& opened : streams) {
                if (opened.stream) {
                    opened.stream->discard();
                }
            }
            return nullptr;
        }
    }
    // From the back end outwards: the exports see every frame shown and
    // take the host keys; the key script types ahead of the back end's keys
    // and asks the exports for its {shot}s; auto-run types "s" over both,
    // and their keys stop it; the GIF capture sees every key the program
    // reads, so it keeps the frames each was read on; the recording sees
    // every key the program receives, scripted, typed or auto-run; the
    // signals are noticed at every poll before anything else.
    auto exports = std::make_unique<ExportHost>(std::move(backEnd),
                                                ExportPaths{options.screenshotPath, options.textDumpPath}, failures);
    ExportHost& exportLayer = *exports;
    std::unique_ptr<Host> host = std::move(exports);
    if (!options.keys.empty()) {
        host = std::make_unique<KeyScriptHost>(std::move(host), std::move(options.keys), [&exportLayer](const std::string& path) {
            exportLayer.writeScreenshot(path, "{shot}");
        });
    }
    host = std::make_unique<AutoRunHost>(std::move(host), options.runRate);
    host = std::make_unique<GifRecordingHost>(
        std::move(host), std::move(wholeRunGif),
        options.headless ? GifRecording::Timing::FixedFrameRate : GifRecording::Timing::RealTime, failures);
    if (recording) {
        host = std::make_unique<RecordingHost>(std::move(host), std::move(recording), failures);
    }
    return std::make_unique<SignalHost>(std::move(host));
}

}  // namespace foodweb
