#include "app/ExportHost.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/ScreenshotPng.h"
#include "app/TextDump.h"
#include "app/TextFile.h"

namespace foodweb {
namespace {

// The next free foodweb-NNN.png in the working directory.
std::string nextScreenshotName() {
    for (int number = 1;; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "foodweb-%03d.png", number);
        std::error_code error;
        // A folder that cannot be looked into ends the search: writing
        // there then fails and says so.
        if (!std::filesystem::exists(name, error) || error) {
            return name;
        }
    }
}

}  // namespace

ExportHost::ExportHost(std::unique_ptr<Host> inner, ExportPaths paths)
    : ForwardingHost(std::move(inner)), paths_(std::move(paths)) {}

void ExportHost::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    copyChangedBands(pixels, frameShown_ ? change : FrameChange{}, shownPixels_);
    shownPalette_ = palette;
    frameShown_ = true;
    inner().showFrame(pixels, palette, change);
}

InputEvent ExportHost::pollInput(PollWait wait) {
    InputEvent event = inner().pollInput(wait);
    if (event.kind == InputKind::HostCommand && event.command == HostCommand::SaveScreenshot) {
        saveNumberedScreenshot();
        return {};
    }
    return event;
}

void ExportHost::endSession(int exitStatus) {
    if (!paths_.screenshot.empty()) {
        writeScreenshot(paths_.screenshot, "--screenshot");
    }
    if (!paths_.textDump.empty()) {
        std::string error;
        if (!writeTextFile(paths_.textDump, textDumpOf(shownPixels_), error)) {
            inner().writeDiagnostic("foodweb: --text-dump: " + error + "\n");
        }
    }
    inner().endSession(exitStatus);
}

void ExportHost::writeScreenshot(const std::string& path, std::string_view requestedBy) {
    const std::string prefix = "foodweb: " + std::string(requestedBy) + ": ";
    if (!frameShown_) {
        inner().writeDiagnostic(prefix + "no graphics frame was shown, so " + path + " was not written\n");
        return;
    }
    std::string error;
    if (!writeScreenshotPng(path, shownPixels_, shownPalette_, error)) {
        inner().writeDiagnostic(prefix + error + "\n");
    }
}

void ExportHost::saveNumberedScreenshot() {
    const std::string path = nextScreenshotName();
    std::string error;
    if (!frameShown_ || !writeScreenshotPng(path, shownPixels_, shownPalette_, error)) {
        inner().writeDiagnostic("foodweb: F12: " + (frameShown_ ? error : "no graphics frame was shown") + "\n");
        return;
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    inner().showNotice("saved " + path);
}

}  // namespace foodweb
