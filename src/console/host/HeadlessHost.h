// The headless back end, the null back end that tests and scripted runs
// use. What it supports:
//   - keys: only from the key script; {wait} and {shot} hold until the
//     program sits idle; when the script is played out and the program sits
//     idle, EndOfInput.
//   - frames: kept, never shown; {shot FILE.png} and --screenshot write the
//     last one shown, --text-dump reads the text grid back from it.
//   - text mode: text to standard output, diagnostics to standard error.
//   - never blocks; the failure end's pause is skipped.
#pragma once

#include <string>

#include "console/host/CommandLine.h"
#include "console/host/Host.h"
#include "console/host/KeyScriptPlayer.h"
#include "console/host/TerminalText.h"

namespace foodweb {

class HeadlessHost final : public Host {
public:
    // Uses the options' key script, screenshot and text-dump paths.
    explicit HeadlessHost(const HostOptions& options);

    bool enterGraphicsMode() override;
    void leaveGraphicsMode() override;
    void showFrame(const ScreenMemory& pixels, const Palette& palette) override;
    void writeText(std::string_view text) override;
    void writeDiagnostic(std::string_view text) override;
    InputEvent pollInput() override;
    void discardTypedAhead() override;
    void pauseBeforeFailureWait() override;
    void endSession(int exitStatus) override;

private:
    void writeScreenshot(const std::string& path, std::string_view requestedBy);

    TerminalText terminal_;
    KeyScriptPlayer player_;
    std::string screenshotPath_;
    std::string textDumpPath_;
    ScreenMemory shownPixels_{};
    Palette shownPalette_{};
    bool frameShown_ = false;
};

}  // namespace foodweb
