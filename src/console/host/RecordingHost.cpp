/*
 * Passes calls on to the Host it wraps and, on the way, turns the keys read through it into a key
 * script. Screen output and polls are also noted in idleWatch_, which record consults to decide
 * where a wait step belongs. The script is held in memory until endSession writes it to path_, so
 * a session that never gets there leaves no script behind.
 */
#include "console/host/RecordingHost.h"

#include <utility>

#include "console/host/KeyScript.h"
#include "console/host/Keys.h"
#include "console/host/TextFile.h"

namespace foodweb {

RecordingHost::RecordingHost(std::unique_ptr<Host> inner, std::string path)
    : inner_(std::move(inner)), path_(std::move(path)) {}

bool RecordingHost::enterGraphicsMode() {
    return inner_->enterGraphicsMode();
}

void RecordingHost::leaveGraphicsMode() {
    inner_->leaveGraphicsMode();
}

void RecordingHost::showFrame(const ScreenMemory& pixels, const Palette& palette) {
    idleWatch_.noteScreenChange();
    inner_->showFrame(pixels, palette);
}

void RecordingHost::writeText(std::string_view text) {
    idleWatch_.noteScreenChange();
    inner_->writeText(text);
}

void RecordingHost::writeDiagnostic(std::string_view text) {
    inner_->writeDiagnostic(text);
}

InputEvent RecordingHost::pollInput() {
    idleWatch_.notePoll();
    InputEvent event = inner_->pollInput();
    // Other kinds, such as EndOfInput, reach the caller but leave no trace in the script.
    if (event.kind == InputKind::Key || event.kind == InputKind::Break) {
        record(event);
    }
    return event;
}

void RecordingHost::discardTypedAhead() {
    discardedSinceLastKey_ = true;
    inner_->discardTypedAhead();
}

void RecordingHost::pauseBeforeFailureWait() {
    inner_->pauseBeforeFailureWait();
}

void RecordingHost::endSession(int exitStatus) {
    // The messages go out through the inner host, so they come before its session is ended. A
    // failed write is reported but does not change exitStatus.
    if (unspellableKeySeen_) {
        inner_->writeDiagnostic("foodweb: --record-keys: keys without a key-script name were left out\n");
    }
    if (!recording_.empty() && recording_.back() != '\n') {
        recording_ += '\n';
    }
    std::string error;
    if (!writeTextFile(path_, recording_, error)) {
        inner_->writeDiagnostic("foodweb: --record-keys: " + error + "\n");
    }
    inner_->endSession(exitStatus);
}

void RecordingHost::record(const InputEvent& event) {
    const KeyScriptStep step{event.kind == InputKind::Break ? KeyScriptStep::Kind::Break : KeyScriptStep::Kind::Key,
                             event.text};
    const std::string spelling = formatKeyScriptStep(step);
    // Returning here leaves discardedSinceLastKey_ set, so the wait it calls for still goes in
    // before the next key that can be spelled.
    if (spelling.empty()) {
        unspellableKeySeen_ = true;
        return;
    }
    if (idleWatch_.idle() || discardedSinceLastKey_) {
        recording_ += formatKeyScriptStep({KeyScriptStep::Kind::Wait, ""});
    }
    discardedSinceLastKey_ = false;
    recording_ += spelling;
    if (event.text == std::string(1, keys::kEnter)) {
        recording_ += '\n';
    }
}

}  // namespace foodweb
