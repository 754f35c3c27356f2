// Animated GIF capture around any back end:
//   - --record-gif FILE: the whole run, from the first graphics frame to
//     the end of the session (whatever its end);
//   - the host command ToggleGifRecording (F9 in a window): starts a
//     recording of the screen as it is under the next free name
//     foodweb-NNN.gif in the working directory, and stops it; the name is
//     printed on standard output when it is finished, and shown as notices.
// Each is an output file written as it goes (OutputStream); one that
// cannot be written is reported in one line on standard error and noted in
// the run's OutputFailures.
// Both get every frame shown from then on (GifRecording.h) that the program
// stopped at: one it waits on (idle, IdleWatch.h, as a {shot} takes it) or
// one it read a key on. The frames it hands over on the way while it goes
// on drawing by itself (the panel's rows blanked before they are painted
// again) are left out. finishRecordings
// ends them all; endSession calls it, and so may whatever else ends the
// process on the way out.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/GifRecording.h"
#include "app/OutputFile.h"
#include "host/ForwardingHost.h"
#include "host/IdleWatch.h"

namespace foodweb {

class GifRecordingHost final : public ForwardingHost {
public:
    // `wholeRun`: the --record-gif file, already opened, or null.
    GifRecordingHost(std::unique_ptr<Host> inner, std::unique_ptr<OutputStream> wholeRun, GifRecording::Timing timing,
                     OutputFailures& failures);
    ~GifRecordingHost() override;

    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void writeText(std::string_view text) override;
    InputEvent pollInput(PollWait wait) override;
    void endSession(int exitStatus) override;

    // Writes the end of every recording running; later calls do nothing.
    void finishRecordings();

private:
    void recordFrameStoppedAt();
    void toggleNumberedRecording();
    void finishNumberedRecording();
    void complain(std::string_view requestedBy, const std::string& reason);

    GifRecording::Timing timing_;
    OutputFailures& failures_;
    std::unique_ptr<OutputStream> wholeRunFile_;  // until the first frame starts its recording
    std::optional<GifRecording> wholeRun_;
    std::optional<GifRecording> numbered_;
    ScreenMemory shownPixels_{};
    Palette shownPalette_{};
    bool frameShown_ = false;
    // What changed since the last frame recorded.
    FrameChange unrecorded_{0, false};
    bool frameUnrecorded_ = false;
    IdleWatch idleWatch_;
    bool finished_ = false;
};

}  // namespace foodweb
