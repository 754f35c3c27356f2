/*
 * Passes frames and input through to the wrapped Host while copying the frames, so that a file can
 * be written from the last one at any later moment. showFrame fills the copy; pollInput,
 * writeScreenshot and endSession read it, and no file is written before frameShown_ is set.
 * Failures of all three meet in complain, which notes them and sends the text through inner().
 */
#include "app/ExportHost.h"

#include <utility>

#include "app/OutputFile.h"
#include "app/ScreenshotPng.h"
#include "app/TextDump.h"
#include "host/TerminalText.h"

namespace foodweb {

ExportHost::ExportHost(std::unique_ptr<Host> inner, ExportPaths paths, OutputFailures& failures)
    : ForwardingHost(std::move(inner)), paths_(std::move(paths)), failures_(failures) {}

void ExportHost::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    // The first frame goes in with a default FrameChange in place of the caller's, because
    // shownPixels_ holds no earlier frame that the unmarked bands could be kept from.
    copyChangedBands(pixels, frameShown_ ? change : FrameChange{}, shownPixels_);
    shownPalette_ = palette;
    frameShown_ = true;
    inner().showFrame(pixels, palette, change);
}

InputEvent ExportHost::pollInput(PollWait wait) {
    InputEvent event = inner().pollInput(wait);
    if (event.kind == InputKind::HostCommand && event.command == HostCommand::SaveScreenshot) {
        saveNumberedScreenshot();
        // The command ends here: the caller gets a default InputEvent instead of it.
        return {};
    }
    return event;
}

void ExportHost::endSession(int exitStatus) {
    if (!paths_.screenshot.empty()) {
        writeScreenshot(paths_.screenshot, "--screenshot");
    }
    // The path is tested first because frameWasShown complains when it fails, and a run that asked
    // for no dump must not be blamed for one.
    if (!paths_.textDump.empty() && frameWasShown("--text-dump", paths_.textDump)) {
        std::string error;
        if (!writeFileAtomically(paths_.textDump, textDumpOf(shownPixels_), error)) {
            complain("--text-dump", error);
        }
    }
    // Comes last, so that complaints about the files above reach the inner host before its session
    // ends.
    inner().endSession(exitStatus);
}

void ExportHost::writeScreenshot(const std::string& path, std::string_view requestedBy) {
    if (!frameWasShown(requestedBy, path)) {
        return;
    }
    std::string error;
    if (!writeScreenshotPng(path, shownPixels_, shownPalette_, error)) {
        complain(requestedBy, error);
    }
}

bool ExportHost::frameWasShown(std::string_view requestedBy, const std::string& path) {
    if (!frameShown_) {
        complain(requestedBy, "no graphics frame was shown, so " + path + " was not written");
    }
    return frameShown_;
}

void ExportHost::complain(std::string_view requestedBy, const std::string& reason) {
    failures_.note();
    inner().writeDiagnostic("foodweb: " + std::string(requestedBy) + ": " + reason + "\n");
}

void ExportHost::saveNumberedScreenshot() {
    if (!frameShown_) {
        complain("F12", "no graphics frame was shown");
        return;
    }
    std::string name;
    std::string error;
    if (!writeNumberedScreenshotPng(kNumberedScreenshotStem, shownPixels_, shownPalette_, name, error)) {
        complain("F12", error);
        return;
    }
    writeStandardOutput(name + "\n");
    inner().showNotice("saved " + name);
}

}  // namespace foodweb
