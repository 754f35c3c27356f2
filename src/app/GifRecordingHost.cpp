#include "app/GifRecordingHost.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace foodweb {

GifRecordingHost::GifRecordingHost(std::unique_ptr<Host> inner, std::optional<StreamingFile> wholeRun,
                                   GifRecording::Timing timing)
    : ForwardingHost(std::move(inner)), timing_(timing), wholeRunFile_(std::move(wholeRun)) {}

GifRecordingHost::~GifRecordingHost() { finishRecordings(); }

void GifRecordingHost::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    for (int band = 0; band < kBandCount; ++band) {
        if (!frameShown_ || change.bandChanged(band)) {
            const auto start = static_cast<std::ptrdiff_t>(band) * kBandBytes;
            std::copy_n(pixels.begin() + start, kBandBytes, shownPixels_.begin() + start);
        }
    }
    shownPalette_ = palette;
    frameShown_ = true;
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
    if (wholeRunFile_) {
        wholeRun_.emplace(std::move(*wholeRunFile_), timing_, shownPixels_, shownPalette_);
        wholeRunFile_.reset();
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
    recordFrameStoppedAt();  // the last frame, however briefly it stood
    finished_ = true;
    if (wholeRunFile_) {
        // No frame was shown: the file made for it goes again.
        inner().writeDiagnostic("foodweb: --record-gif: no graphics frame was shown, so " + wholeRunFile_->path() +
                                " was not written\n");
        wholeRunFile_->close();
        ::unlink(wholeRunFile_->path().c_str());
        wholeRunFile_.reset();
    }
    if (wholeRun_) {
        if (wholeRun_->finish()) {
            inner().offerFile(wholeRun_->path());
        } else {
            inner().writeDiagnostic("foodweb: --record-gif: " + wholeRun_->failure() + "\n");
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
        inner().writeDiagnostic("foodweb: F9: no graphics frame was shown\n");
        return;
    }
    std::string path;
    std::string error;
    std::optional<StreamingFile> file = StreamingFile::createNumbered("foodweb-%03d.gif", path, error);
    if (!file) {
        inner().writeDiagnostic("foodweb: F9: " + error + "\n");
        return;
    }
    recordFrameStoppedAt();
    numbered_.emplace(std::move(*file), timing_, shownPixels_, shownPalette_);
    inner().showNotice("recording " + path);
}

void GifRecordingHost::finishNumberedRecording() {
    if (!numbered_) {
        return;
    }
    const std::string path = numbered_->path();
    if (numbered_->finish()) {
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        inner().showNotice("saved " + path);
        inner().offerFile(path);
    } else {
        inner().writeDiagnostic("foodweb: F9: " + numbered_->failure() + "\n");
    }
    numbered_.reset();
}

}  // namespace foodweb
