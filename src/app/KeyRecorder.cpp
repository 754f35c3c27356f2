#include "app/KeyRecorder.h"

#include <utility>

#include "app/KeyScript.h"
#include "host/Keys.h"

namespace foodweb {

KeyRecorder::KeyRecorder(std::unique_ptr<OutputStream> recording, BackEnd& backEnd, OutputFailures& failures)
    : recording_(std::move(recording)), backEnd_(backEnd), failures_(failures) {}

void KeyRecorder::sessionEnds() {
    if (unspellableKeySeen_) {
        backEnd_.writeDiagnostic("foodweb: --record-keys: keys without a key-script name were left out\n");
    }
    std::string error;
    if (recording_->empty() && !recording_->isStraightThrough()) {
        // Nothing to hold: the target is kept, as a screenshot's is
        // without a frame.
        recording_->discard();
        error = "no key was received, so " + recording_->name() + " was not written";
    } else if (!recording_->empty() && !endsInNewLine_) {
        recording_->write("\n");
    }
    if (!error.empty() || !recording_->finish(error)) {
        failures_.note();
        backEnd_.writeDiagnostic("foodweb: --record-keys: " + error + "\n");
    }
}

void KeyRecorder::keyTaken(const InputEvent& key, bool afterIdle) {
    const KeyScriptStep step =
        key.kind == InputKind::Break ? KeyScriptStep::breakKey() : KeyScriptStep::key(key.text);
    const std::string spelling = formatKeyScriptStep(step);
    if (spelling.empty()) {
        unspellableKeySeen_ = true;
        return;
    }
    std::string written;
    if (afterIdle || droppedSinceLastKey_) {
        written = formatKeyScriptStep(KeyScriptStep::wait());
    }
    droppedSinceLastKey_ = false;
    written += spelling;
    endsInNewLine_ = key.text.size() == 1 && key.text[0] == keys::kEnter;
    if (endsInNewLine_) {
        written += '\n';
    }
    recording_->write(written);
}

}  // namespace foodweb
