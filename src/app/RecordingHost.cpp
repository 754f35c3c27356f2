/*
 * Passes each call on to the inner host and, on the way back from pollInput, writes keys and
 * breaks to the stream. Screen changes, polls and handed-over keys feed idleWatch_; its answer, or
 * the flag set by discardTypedAhead, makes record put a {wait} before the key. endSession then
 * finishes or discards the stream before it ends the inner session.
 */
#include "app/RecordingHost.h"

#include <utility>

#include "app/KeyScript.h"
#include "host/Keys.h"

namespace foodweb {

RecordingHost::RecordingHost(std::unique_ptr<Host> inner, std::unique_ptr<OutputStream> recording,
                             OutputFailures& failures)
    : ForwardingHost(std::move(inner)), recording_(std::move(recording)), failures_(failures) {}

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
        // Comes before noteKeyHandedOver because record still asks idleWatch_ about the time ahead
        // of this key.
        record(event);
        idleWatch_.noteKeyHandedOver();
    }
    return event;
}

void RecordingHost::discardTypedAhead() {
    discardedSinceLastKey_ = true;
    inner().discardTypedAhead();
}

void RecordingHost::endSession(int exitStatus) {
    if (unspellableKeySeen_) {
        inner().writeDiagnostic("foodweb: --record-keys: keys without a key-script name were left out\n");
    }
    std::string error;
    if (recording_->empty()) {
        // Nothing to hold: the target is kept, as a screenshot's is
        // without a frame.
        recording_->discard();
        error = "no key was received, so " + recording_->name() + " was not written";
    } else if (!endsInNewLine_) {
        recording_->write("\n");
    }
    // A non-empty error means the stream was discarded above, so finish is skipped and both cases
    // share one report.
    if (!error.empty() || !recording_->finish(error)) {
        failures_.note();
        inner().writeDiagnostic("foodweb: --record-keys: " + error + "\n");
    }
    inner().endSession(exitStatus);
}

void RecordingHost::record(const InputEvent& event) {
    const KeyScriptStep step =
        event.kind == InputKind::Break ? KeyScriptStep::breakKey() : KeyScriptStep::key(event.text);
    const std::string spelling = formatKeyScriptStep(step);
    // Returns with discardedSinceLastKey_ still set, so the {wait} owed after dropped keys goes to
    // the next key that has a spelling.
    if (spelling.empty()) {
        unspellableKeySeen_ = true;
        return;
    }
    std::string written;
    if (idleWatch_.idle() || discardedSinceLastKey_) {
        written = formatKeyScriptStep(KeyScriptStep::wait());
    }
    discardedSinceLastKey_ = false;
    // After an idle spell, Enter goes out as {wait}{Enter} and a line break in one write.
    written += spelling;
    endsInNewLine_ = event.text.size() == 1 && event.text[0] == keys::kEnter;
    if (endsInNewLine_) {
        written += '\n';
    }
    recording_->write(written);
}

}  // namespace foodweb
