// The export layer: keeps the last frame shown and writes what the command
// line and the host keys ask for, around any back end.
//   - --screenshot and --text-dump: the last graphics frame, at the end of
//     the session (whatever its end);
//   - {shot FILE.png} in a key script: the same frame, when the script
//     reaches it;
//   - the host command SaveScreenshot (F12 in a window): the frame under
//     the next free name foodweb-NNN.png in the working directory, named on
//     standard output and in a notice.
// Each is written as an output file (OutputFile.h). One that cannot be
// written (no graphics frame was shown, the disk is full) is reported on
// standard error in one line and noted in the run's OutputFailures.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/ForwardingHost.h"

namespace foodweb {

class OutputFailures;

// The numbered screenshots' names: foodweb-001.png, ...
inline constexpr std::string_view kNumberedScreenshotStem = "foodweb";

struct ExportPaths {
    std::string screenshot;  // --screenshot, or empty
    std::string textDump;    // --text-dump, or empty
};

class ExportHost final : public ForwardingHost {
public:
    ExportHost(std::unique_ptr<Host> inner, ExportPaths paths, OutputFailures& failures);

    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    InputEvent pollInput(PollWait wait) override;
    void endSession(int exitStatus) override;

    // Writes the last frame shown as a PNG; `requestedBy` names the option
    // or key in the complaint when that fails.
    void writeScreenshot(const std::string& path, std::string_view requestedBy);

private:
    void saveNumberedScreenshot();
    // Whether a frame was shown; complains for `requestedBy` when not.
    bool frameWasShown(std::string_view requestedBy, const std::string& path);
    void complain(std::string_view requestedBy, const std::string& reason);

    ExportPaths paths_;
    OutputFailures& failures_;
    ScreenMemory shownPixels_{};
    Palette shownPalette_{};
    bool frameShown_ = false;
};

}  // namespace foodweb
