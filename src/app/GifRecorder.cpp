/*
 * Feeds up to two GIF recordings, one of the whole run and one started by key, from the same shown
 * frame. frameShown only gathers what changed; recordFrameStoppedAt hands the frame on once the
 * program pauses or takes a key, then clears the gathered change. finishRecordings closes both and
 * sets finished_, after which no frame is gathered or recorded.
 */
#include "app/GifRecorder.h"

#include <utility>

#include "app/FileReports.h"

namespace foodweb {

namespace {

// The numbered recordings' names: foodweb-001.gif, ...
constexpr std::string_view kNumberedRecordingStem = "foodweb";
constexpr std::string_view kRecordingExtension = ".gif";

}  // namespace

GifRecorder::GifRecorder(std::unique_ptr<OutputStream> wholeRun, GifRecording::Timing timing, const ShownFrame& frame,
                         BackEnd& backEnd, OutputFailures& failures)
    : timing_(timing), frame_(frame), backEnd_(backEnd), failures_(failures), wholeRunFile_(std::move(wholeRun)) {}

// Does nothing if the session's end already finished the recordings. Otherwise it still uses the
// frame, back end and failures held by reference, so these must outlive the recorder.
GifRecorder::~GifRecorder() { finishRecordings(); }

void GifRecorder::frameShown(const ScreenMemory&, const Palette&, const FrameChange& change) {
    if (!recording()) {
        return;
    }
    // Changes add up over skipped frames: if one frame alters band 1 and the next band 3, both
    // bands must be marked when the second is recorded.
    unrecorded_.bands |= change.bands;
    unrecorded_.palette = unrecorded_.palette || change.palette;
    frameUnrecorded_ = true;
}

void GifRecorder::recordFrameStoppedAt() {
    if (!frameUnrecorded_ || finished_) {
        return;
    }
    if (wholeRunFile_) {
        // The constructor takes the full frame, so the gathered change is not needed. Moving the
        // file out leaves wholeRunFile_ null, which sends later frames to addFrame.
        wholeRun_.emplace(std::move(wholeRunFile_), timing_, frame_.pixels(), frame_.palette());
    } else if (wholeRun_) {
        wholeRun_->addFrame(frame_.pixels(), frame_.palette(), unrecorded_);
    }
    if (numbered_) {
        numbered_->addFrame(frame_.pixels(), frame_.palette(), unrecorded_);
        stopNumberedRecordingIfFailed();
    }
    unrecorded_ = {0, false};
    frameUnrecorded_ = false;
}

void GifRecorder::finishRecordings() {
    if (finished_) {
        return;
    }
    recordFrameStoppedAt();  // the last frame, however briefly it stood
    // Set only after the call above, which returns at once when finished_ is true.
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
            backEnd_.offerFile(wholeRun_->path());
        } else {
            complain("--record-gif", error);
        }
    }
    finishNumberedRecording();
}

void GifRecorder::toggleNumberedRecording() {
    if (numbered_) {
        finishNumberedRecording();
        return;
    }
    if (!frame_.shown()) {
        reportHostKeyFailure(backEnd_, failures_, "F9", "no graphics frame was shown");
        return;
    }
    std::string error;
    std::unique_ptr<OutputStream> file = OutputStream::openNumbered(kNumberedRecordingStem, kRecordingExtension, error);
    if (!file) {
        reportHostKeyFailure(backEnd_, failures_, "F9", error);
        return;
    }
    // Gives a waiting frame to the whole-run recording and clears it before numbered_ exists. The
    // new recording starts from that same frame and would otherwise be handed it a second time.
    recordFrameStoppedAt();
    // Copied now because the file is moved away on the next line.
    const std::string name = file->name();
    numbered_.emplace(std::move(file), timing_, frame_.pixels(), frame_.palette());
    showFileNotice(backEnd_, "recording", name);
    // Starting a recording already writes to the file, so it may have failed before any further
    // frame arrives.
    stopNumberedRecordingIfFailed();
}

void GifRecorder::stopNumberedRecordingIfFailed() {
    // The user watches the title while recording: a full disk is said
    // there at once, not at the end of the run.
    if (numbered_->failed()) {
        finishNumberedRecording();
    }
}

void GifRecorder::finishNumberedRecording() {
    if (!numbered_) {
        return;
    }
    // Kept as a copy so that the path outlasts the recording, which is reset below.
    const std::string path = numbered_->path();
    std::string error;
    if (numbered_->finish(error)) {
        announceSavedFile(backEnd_, path);
        backEnd_.offerFile(path);
    } else {
        reportHostKeyFailure(backEnd_, failures_, "F9", error);
    }
    // Reset after success and failure alike, so the next F9 starts a new recording.
    numbered_.reset();
}

void GifRecorder::complain(std::string_view requestedBy, const std::string& reason) {
    reportOutputFailure(backEnd_, failures_, requestedBy, reason);
}

}  // namespace foodweb
