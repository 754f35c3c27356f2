#include "app/RecordingHost.h"

#include <utility>

#include "app/KeyScript.h"
#include "host/Keys.h"
#include "app/TextFile.h"

namespace foodweb {

RecordingHost::RecordingHost(std::unique_ptr<Host> inner, std::string path)
    : ForwardingHost(std::move(inner)), path_(std::move(path)) {}

void RecordingHost::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    idleWatch_.noteScreenChange();
    inner().showFrame(pixels, palette, change);
}

void RecordingHost::writeText(std::string_view text) {
    idleWatch_.noteScreenChange();
    inner().writeText(text);
}

InputEvent RecordingHost::pollInput(PollWait wait) {
    idleWatch_.notePoll();
    InputEvent event = inner().pollInput(wait);
    if (event.kind == InputKind::Key || event.kind == InputKind::Break) {
        record(event);
    }
    return event;
}

void RecordingHost::discardTypedAhead() {
    discardedSinceLastKey_ = true;
    inner().discardTypedAhead();
}

void RecordingHost::endSession(int exitStatus) {
    endRun();
    if (unspellableKeySeen_) {
        inner().writeDiagnostic("foodweb: --record-keys: keys without a key-script name were left out\n");
    }
    if (!recording_.empty() && recording_.back() != '\n') {
        recording_ += '\n';
    }
    std::string error;
    if (!writeTextFile(path_, recording_, error)) {
        inner().writeDiagnostic("foodweb: --record-keys: " + error + "\n");
    }
    inner().endSession(exitStatus);
}

void RecordingHost::record(const InputEvent& event) {
    const KeyScriptStep step{event.kind == InputKind::Break ? KeyScriptStep::Kind::Break : KeyScriptStep::Kind::Key,
                             event.text};
    const std::string spelling = formatKeyScriptStep(step);
    if (spelling.empty()) {
        unspellableKeySeen_ = true;
        return;
    }
    const bool wait = idleWatch_.idle() || discardedSinceLastKey_;
    std::string written = wait ? formatKeyScriptStep({KeyScriptStep::Kind::Wait, ""}) + spelling : spelling;
    if (event.text == std::string(1, keys::kEnter)) {
        written += '\n';
    }
    if (run_ && run_->spelling == spelling && !discardedSinceLastKey_) {
        ++run_->step.repeat;
        run_->asTyped += written;
    } else {
        endRun();
        run_ = KeyRun{step, spelling, written, wait};
    }
    discardedSinceLastKey_ = false;
}

void RecordingHost::endRun() {
    if (!run_) {
        return;
    }
    std::string repeated = formatKeyScriptStep(run_->step);
    if (run_->step.repeat > 1 && !repeated.empty()) {
        if (run_->startsWithWait) {
            repeated = formatKeyScriptStep({KeyScriptStep::Kind::Wait, ""}) + repeated;
        }
        if (run_->asTyped.back() == '\n') {
            repeated += '\n';
        }
    }
    recording_ += run_->step.repeat > 1 && !repeated.empty() && repeated.size() < run_->asTyped.size()
                      ? repeated
                      : run_->asTyped;
    run_.reset();
}

}  // namespace foodweb
