/*
 * Runs the program without a display: keys come from a script player, and the last frame is kept
 * in memory for screenshots and the text dump. Frames and text also tell the player that the
 * screen changed, which its idle test depends on.
 */
#include "console/host/HeadlessHost.h"

#include "console/host/ScreenshotPng.h"
#include "console/host/TextDump.h"
#include "console/host/TextFile.h"

namespace foodweb {

// The callback captures this and uses members that are initialised after player_, so it must not
// be called before construction is complete.
HeadlessHost::HeadlessHost(const HostOptions& options)
    : player_(options.keys, [this](const std::string& path) { writeScreenshot(path, "{shot}"); }),
      screenshotPath_(options.screenshotPath),
      textDumpPath_(options.textDumpPath) {}

bool HeadlessHost::enterGraphicsMode() {
    return true;
}

void HeadlessHost::leaveGraphicsMode() {}

void HeadlessHost::showFrame(const ScreenMemory& pixels, const Palette& palette) {
    shownPixels_ = pixels;
    shownPalette_ = palette;
    frameShown_ = true;
    player_.noteScreenChange();
}

void HeadlessHost::writeText(std::string_view text) {
    terminal_.write(text);
    player_.noteScreenChange();
}

// Diagnostics do not count as a screen change.
void HeadlessHost::writeDiagnostic(std::string_view text) {
    terminal_.writeDiagnostic(text);
}

InputEvent HeadlessHost::pollInput() {
    InputEvent event = player_.poll();
    // The poll comes first, so a key still in the script goes out before the end is reported; a
    // finished script alone is not enough while the program is still busy.
    if (event.kind == InputKind::None && player_.playedOut() && player_.idle()) {
        event.kind = InputKind::EndOfInput;
    }
    return event;
}

void HeadlessHost::discardTypedAhead() {
    player_.discardTypedAhead();
}

void HeadlessHost::pauseBeforeFailureWait() {}

void HeadlessHost::endSession(int /*exitStatus*/) {
    if (!screenshotPath_.empty()) {
        writeScreenshot(screenshotPath_, "--screenshot");
    }
    if (!textDumpPath_.empty()) {
        std::string error;
        if (!writeTextFile(textDumpPath_, textDumpOf(shownPixels_), error)) {
            terminal_.writeDiagnostic("foodweb: --text-dump: " + error + "\n");
        }
    }
}

void HeadlessHost::writeScreenshot(const std::string& path, std::string_view requestedBy) {
    const std::string prefix = "foodweb: " + std::string(requestedBy) + ": ";
    // Until a frame arrives the kept pixels are just zeros, so the request is answered with a
    // message instead of a blank picture.
    if (!frameShown_) {
        terminal_.writeDiagnostic(prefix + "no graphics frame was shown, so " + path + " was not written\n");
        return;
    }
    std::string error;
    if (!writeScreenshotPng(path, shownPixels_, shownPalette_, error)) {
        terminal_.writeDiagnostic(prefix + error + "\n");
    }
}

}  // namespace foodweb
