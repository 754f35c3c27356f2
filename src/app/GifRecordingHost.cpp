/*
 * Wraps another host and feeds the frames passing through it to up to two recordings. showFrame
 * only keeps a copy of the picture and adds up what changed; recordFrameStoppedAt hands that over
 * later, called when the program idles or takes a key, when a numbered recording starts, and at
 * the end. Both recordings share the one copy and the one pending change, which is cleared once
 * both have had it.
 */
#include "app/GifRecordingHost.h"

#include <utility>

#include "host/TerminalText.h"

namespace foodweb {

namespace {

// The numbered recordings' names: foodweb-001.gif, ...
constexpr std::string_view kNumberedRecordingStem = "foodweb";
constexpr std::string_view kRecordingExtension = ".gif";

}  // namespace

GifRecordingHost::GifRecordingHost(std::unique_ptr<Host> inner, std::unique_ptr<OutputStream> wholeRun,
                                   GifRecording::Timing timing, OutputFailures& failures)
    : ForwardingHost(std::move(inner)), timing_(timing), failures_(failures), wholeRunFile_(std::move(wholeRun)) {}

// Runs while the base class still owns the inner host, which finishing needs for its notices and
// complaints.
GifRecordingHost::~GifRecordingHost() { finishRecordings(); }

void GifRecordingHost::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    // The first frame ignores the caller's change, because shownPixels_ holds no earlier picture
    // that a partial copy could build on.
    copyChangedBands(pixels, frameShown_ ? change : FrameChange{}, shownPixels_);
    shownPalette_ = palette;
    frameShown_ = true;
    // Frames skipped between two recorded ones still count: bands 0x1 and then 0x4 leave 0x5, so
    // the next recorded frame is compared in both places.
    unrecorded_.bands |= change.bands;
    unrecorded_.palette = unrecorded_.palette || change.palette;
    frameUnrecorded_ = true;
    idleWatch_.noteScreenChange();
    inner().showFrame(pixels, palette, change);
}

void GifRecordingHost::writeText(std::string_view text) {
    idleWatch_.noteScreenChange();
    inner().writeText(text);
}

void GifRecordingHost::recordFrameStoppedAt() {
    if (!frameUnrecorded_ || finished_) {
        return;
    }
    // The move empties wholeRunFile_, so this branch runs once and later frames take the addFrame
    // one.
    if (wholeRunFile_) {
        wholeRun_.emplace(std::move(wholeRunFile_), timing_, shownPixels_, shownPalette_);
    } else if (wholeRun_) {
        wholeRun_->addFrame(shownPixels_, shownPalette_, unrecorded_);
    }
    if (numbered_) {
        numbered_->addFrame(shownPixels_, shownPalette_, unrecorded_);
    }
    unrecorded_ = {0, false};
    frameUnrecorded_ = false;
}

InputEvent GifRecordingHost::pollInput(PollWait wait) {
    idleWatch_.notePoll();
    InputEvent event = inner().pollInput(wait);
    // The copy still holds what the program stopped at, since it cannot draw again before this
    // call returns. A key counts even after a single poll, when idle() is still false.
    if (idleWatch_.idle() || event.kind == InputKind::Key || event.kind == InputKind::Break) {
        recordFrameStoppedAt();
    }
    if (event.kind == InputKind::HostCommand && event.command == HostCommand::ToggleGifRecording) {
        toggleNumberedRecording();
        return {};
    }
    return event;
}

void GifRecordingHost::endSession(int exitStatus) {
    finishRecordings();
    inner().endSession(exitStatus);
}

void GifRecordingHost::finishRecordings() {
    if (finished_) {
        return;
    }
    // Must precede finished_, which turns this call into a no-op. It may also start the whole-run
    // recording, so a file still waiting below means no frame came.
    recordFrameStoppedAt();  // the last frame, however briefly it stood
    finished_ = true;
    if (wholeRunFile_) {
        // No frame was shown: the target stays as it was, like a screenshot's.
        complain("--record-gif", "no graphics frame was shown, so " + wholeRunFile_->name() + " was not written");
        wholeRunFile_->discard();
        wholeRunFile_.reset();
    }
    std::string error;
    if (wholeRun_) {
        if (wholeRun_->finish(error)) {
            inner().offerFile(wholeRun_->path());
        } else {
            complain("--record-gif", error);
        }
    }
    finishNumberedRecording();
}

void GifRecordingHost::toggleNumberedRecording() {
    if (numbered_) {
        finishNumberedRecording();
        return;
    }
    if (!frameShown_) {
        complain("F9", "no graphics frame was shown");
        return;
    }
    std::string error;
    std::unique_ptr<OutputStream> file = OutputStream::openNumbered(kNumberedRecordingStem, kRecordingExtension, error);
    if (!file) {
        complain("F9", error);
        return;
    }
    // Hands the pending change to the whole-run recording and clears it, so the new recording,
    // which starts from this same picture, is not given it again.
    recordFrameStoppedAt();
    const std::string name = file->name();
    numbered_.emplace(std::move(file), timing_, shownPixels_, shownPalette_);
    inner().showNotice("recording " + name);
}

void GifRecordingHost::finishNumberedRecording() {
    if (!numbered_) {
        return;
    }
    const std::string path = numbered_->path();
    std::string error;
    if (numbered_->finish(error)) {
        writeStandardOutput(path + "\n");
        inner().showNotice("saved " + path);
        inner().offerFile(path);
    } else {
        complain("F9", error);
    }
    // Also after a failure, so the next toggle starts a fresh recording.
    numbered_.reset();
}

void GifRecordingHost::complain(std::string_view requestedBy, const std::string& reason) {
    failures_.note();
    inner().writeDiagnostic("foodweb: " + std::string(requestedBy) + ": " + reason + "\n");
}

}  // namespace foodweb
