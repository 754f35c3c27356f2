// Animated GIF recordings of the run:
//   - --record-gif FILE: the whole run, from the first graphics frame to
//     the end of the session (whatever its end);
//   - the host command ToggleGifRecording (F9 in a window): starts a
//     recording of the screen as it is under the next free name
//     foodweb-NNN.gif in the working directory, and stops it; its full path
//     is shown as notices and printed on standard output when it is
//     finished.
// Each is an output file written as it goes (OutputStream); one that
// cannot be written is reported in one line on standard error and noted in
// the run's OutputFailures. An F9 recording that fails is also said at once
// in a notice ("F9 failed: ..."), and stopped there.
// Both get every frame shown from then on (GifRecording.h) that the program
// stopped at: one it waits on (idle, IdleWatch.h, as a {shot} takes it) or
// one it read a key on. The frames it hands over on the way while it goes
// on drawing by itself (the panel's rows blanked before they are painted
// again) are left out. While nothing is recorded, frames cost nothing here.
// finishRecordings ends them all; the session's end calls it, and so does
// the destructor, for whatever else ends the process on the way out.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/Exports.h"
#include "app/GifRecording.h"
#include "app/OutputFile.h"
#include "app/SessionObserver.h"

namespace foodweb {

class GifRecorder final : public SessionObserver {
public:
    // `wholeRun`: the --record-gif file, already opened, or null. `frame`:
    // the last frame shown, as the exports see it. `backEnd` takes the
    // complaints, notices and finished files.
    GifRecorder(std::unique_ptr<OutputStream> wholeRun, GifRecording::Timing timing, const ShownFrame& frame,
                BackEnd& backEnd, OutputFailures& failures);
    ~GifRecorder() override;
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    void frameShown(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void programIdle() override { recordFrameStoppedAt(); }
    // A frame is left to record only while recording: most keys cost no call.
    void keyTaken(const InputEvent&, bool) noexcept override {
        if (frameUnrecorded_) {
            recordFrameStoppedAt();
        }
    }
    void sessionEnds() override { finishRecordings(); }

    // F9: starts a numbered recording, or finishes the one running.
    void toggleNumberedRecording();
    // Writes the end of every recording running; later calls do nothing.
    void finishRecordings();

private:
    bool recording() const { return !finished_ && (wholeRunFile_ || wholeRun_ || numbered_); }
    void recordFrameStoppedAt();
    void finishNumberedRecording();
    void stopNumberedRecordingIfFailed();
    void complain(std::string_view requestedBy, const std::string& reason);

    GifRecording::Timing timing_;
    const ShownFrame& frame_;
    BackEnd& backEnd_;
    OutputFailures& failures_;
    std::unique_ptr<OutputStream> wholeRunFile_;  // until the first frame starts its recording
    std::optional<GifRecording> wholeRun_;
    std::optional<GifRecording> numbered_;
    // What changed since the last frame recorded, while recording.
    FrameChange unrecorded_{0, false};
    bool frameUnrecorded_ = false;
    bool finished_ = false;
};

}  // namespace foodweb
