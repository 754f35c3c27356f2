// The headless back end: the null back end of scripted runs and tests.
// What it supports:
//   - keys: none of its own. Every poll answers EndOfInput: the session's
//     key script types every key, and once it has nothing left to type and
//     the program sits idle, the run ends there.
//   - frames: taken and dropped; the session's exports keep what they need.
//   - text mode: text to standard output, diagnostics to standard error.
//   - never blocks; the failure end's pause is skipped; notices go nowhere.
#pragma once

#include "host/BackEnd.h"
#include "host/TerminalText.h"

namespace foodweb {

class HeadlessHost final : public BackEnd {
public:
    bool enterGraphicsMode() override { return true; }
    void leaveGraphicsMode() override {}
    void showFrame(const ScreenMemory&, const Palette&, const FrameChange&) override {}
    void writeText(std::string_view text) override { terminal_.write(text); }
    void writeDiagnostic(std::string_view text) override { terminal_.writeDiagnostic(text); }
    InputEvent pollInput(const PollState&) override { return {InputKind::EndOfInput, {}}; }
    void discardTypedAhead() override {}
    void pauseBeforeFailureWait() override {}
    void showNotice(std::string_view) override {}
    void endSession(int) override {}

private:
    TerminalText terminal_;
};

}  // namespace foodweb
