// The headless back end: the null back end of scripted runs and tests.
// What it supports:
//   - keys: none of its own. The key script, played by the layer around it,
//     types every key; once the program sits idle with nothing left to
//     type, this back end answers EndOfInput.
//   - frames: taken and dropped; the export layer keeps what it needs.
//   - text mode: text to standard output, diagnostics to standard error.
//   - never blocks; the failure end's pause is skipped; notices go nowhere.
#pragma once

#include "host/Host.h"
#include "host/IdleWatch.h"
#include "host/TerminalText.h"

namespace foodweb {

class HeadlessHost final : public Host {
public:
    bool enterGraphicsMode() override { return true; }
    void leaveGraphicsMode() override {}
    void showFrame(const ScreenMemory&, const Palette&, const FrameChange&) override { idleWatch_.noteScreenChange(); }
    void writeText(std::string_view text) override;
    void writeDiagnostic(std::string_view text) override;
    InputEvent pollInput(PollWait wait) override;
    void discardTypedAhead() override {}
    void pauseBeforeFailureWait() override {}
    void showNotice(std::string_view) override {}
    void endSession(int) override {}

private:
    TerminalText terminal_;
    IdleWatch idleWatch_;
};

}  // namespace foodweb
