// The exports: the last frame shown, followed only in runs that may ask for
// it, and what the command line, the key script and the host keys write
// from it:
//   - --screenshot and --text-dump: the last graphics frame, at the end of
//     the session (whatever its end);
//   - {shot FILE.png} in a key script: the same frame, when the script
//     reaches it;
//   - the host command SaveScreenshot (F12 in a window): the frame under
//     the next free name foodweb-NNN.png in the working directory, named
//     with its full path on standard output and in a notice.
// The GIF recording starts from this frame too. Each file is written as an
// output file (OutputFile.h); one that cannot be written (no graphics frame
// was shown, the disk is full) is reported on standard error in one line
// and noted in the run's OutputFailures, F12's at once in a notice too.
#pragma once

#include <string>
#include <string_view>

#include "app/SessionObserver.h"
#include "host/BackEnd.h"

namespace foodweb {

class OutputFailures;

// The numbered screenshots' names: foodweb-001.png, ...
inline constexpr std::string_view kNumberedScreenshotStem = "foodweb";

struct ExportPaths {
    std::string screenshot;  // --screenshot, or empty
    std::string textDump;    // --text-dump, or empty
};

// The last frame handed over, as the exports see it: the Console's own copy
// of it (Host.h), which stays as it is until the next frame, so nothing
// here copies it.
class ShownFrame {
public:
    bool shown() const { return pixels_ != nullptr; }
    // Once shown.
    const ScreenMemory& pixels() const { return *pixels_; }
    const Palette& palette() const { return *palette_; }

    void show(const ScreenMemory& pixels, const Palette& palette) {
        pixels_ = &pixels;
        palette_ = &palette;
    }

private:
    const ScreenMemory* pixels_ = nullptr;  // null until the first frame
    const Palette* palette_ = nullptr;
};

class Exports final : public SessionObserver {
public:
    // `backEnd` takes the complaints and notices.
    Exports(ExportPaths paths, BackEnd& backEnd, OutputFailures& failures);

    void frameShown(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void sessionEnds() override;

    const ShownFrame& lastFrame() const { return frame_; }

    // Writes the last frame shown as a PNG; `requestedBy` names the option
    // or key in the complaint when that fails.
    void writeScreenshot(const std::string& path, std::string_view requestedBy);
    // F12: the last frame under the next free numbered name.
    void saveNumberedScreenshot();

private:
    // Whether a frame was shown; complains for `requestedBy` when not.
    bool frameWasShown(std::string_view requestedBy, const std::string& path);
    void complain(std::string_view requestedBy, const std::string& reason);

    ExportPaths paths_;
    BackEnd& backEnd_;
    OutputFailures& failures_;
    ShownFrame frame_;
};

}  // namespace foodweb
