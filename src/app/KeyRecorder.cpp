/*
 * Copies each key's spelling from the transcript to the recording as it arrives, then finishes the
 * output at the session's end, reporting whatever went wrong there.
 */
#include "app/KeyRecorder.h"

#include <string>
#include <utility>

namespace foodweb {

KeyRecorder::KeyRecorder(std::unique_ptr<OutputStream> recording, BackEnd& backEnd, OutputFailures& failures)
    : recording_(std::move(recording)), backEnd_(backEnd), failures_(failures) {}

void KeyRecorder::sessionEnds() {
    if (transcript_.unspellableKeySeen()) {
        backEnd_.writeDiagnostic("foodweb: --record-keys: keys without a key-script name were left out\n");
    }
    std::string error;
    // An empty straight-through output takes neither branch and still goes on to finish().
    if (recording_->empty() && !recording_->isStraightThrough()) {
        // Nothing to hold: the target is kept, as a screenshot's is
        // without a frame.
        recording_->discard();
        error = "no key was received, so " + recording_->name() + " was not written";
    } else if (!recording_->empty() && !transcript_.endsInNewLine()) {
        recording_->write("\n");
    }
    // An error set above means the recording was already discarded, so finish() is skipped.
    if (!error.empty() || !recording_->finish(error)) {
        failures_.note();
        backEnd_.writeDiagnostic("foodweb: --record-keys: " + error + "\n");
    }
}

void KeyRecorder::keyTaken(const InputEvent& key, bool afterIdle) noexcept {
    // The view can point into a buffer the transcript reuses, so it is written before the next
    // key.
    const std::string_view text = transcript_.keyTaken(key, afterIdle);
    if (text.size() == 1) {
        recording_->writeByte(text.front());  // most keys, inline
    } else if (!text.empty()) {
        recording_->write(text);
    }
}

}  // namespace foodweb
