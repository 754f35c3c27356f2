/*
 * Writes screenshots and text dumps from the last frame the session reported. frameShown notes
 * where that frame is, and the writing methods read it there when the session ends, a script asks
 * or a key is pressed. Failures of command line and script exports go through complain, while
 * F12's take the host key route, which adds a notice.
 */
#include "app/Exports.h"

#include <utility>

#include "app/OutputFile.h"
#include "app/FileReports.h"
#include "app/ScreenshotPng.h"
#include "app/TextDump.h"

namespace foodweb {

Exports::Exports(ExportPaths paths, BackEnd& backEnd, OutputFailures& failures)
    : paths_(std::move(paths)), backEnd_(backEnd), failures_(failures) {}

void Exports::frameShown(const ScreenMemory& pixels, const Palette& palette, const FrameChange&) {
    // Stores two addresses, so the pixels and palette must still exist when a later call writes a
    // file from them.
    frame_.show(pixels, palette);
}

void Exports::sessionEnds() {
    if (!paths_.screenshot.empty()) {
        writeScreenshot(paths_.screenshot, "--screenshot");
    }
    // Order matters: frameWasShown reports a failure of the run when it returns false, so it may
    // be asked only once a dump is known to be wanted.
    if (!paths_.textDump.empty() && frameWasShown("--text-dump", paths_.textDump)) {
        std::string error;
        if (!writeFileAtomically(paths_.textDump, textDumpOf(frame_.pixels()), error)) {
            complain("--text-dump", error);
        }
    }
}

void Exports::writeScreenshot(const std::string& path, std::string_view requestedBy) {
    if (!frameWasShown(requestedBy, path)) {
        return;
    }
    std::string error;
    if (!writeScreenshotPng(path, frame_.pixels(), frame_.palette(), error)) {
        complain(requestedBy, error);
    }
}

bool Exports::frameWasShown(std::string_view requestedBy, const std::string& path) {
    if (!frame_.shown()) {
        complain(requestedBy, "no graphics frame was shown, so " + path + " was not written");
    }
    return frame_.shown();
}

void Exports::complain(std::string_view requestedBy, const std::string& reason) {
    reportOutputFailure(backEnd_, failures_, requestedBy, reason);
}

void Exports::saveNumberedScreenshot() {
    if (!frame_.shown()) {
        reportHostKeyFailure(backEnd_, failures_, "F12", "no graphics frame was shown");
        return;
    }
    std::string name;
    std::string error;
    // The writer fills in name, which is used only on success, and error, which is used only on
    // failure.
    if (!writeNumberedScreenshotPng(kNumberedScreenshotStem, frame_.pixels(), frame_.palette(), name, error)) {
        reportHostKeyFailure(backEnd_, failures_, "F12", error);
        return;
    }
    announceSavedFile(backEnd_, name);
}

}  // namespace foodweb
