// A Host that costs nothing: frames and text go nowhere, and each key poll
// asks the benchmark for the next key, so the Console's own work is all
// that is measured.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "host/Host.h"

namespace foodweb::bench {

class BenchHost : public Host {
public:
    explicit BenchHost(std::function<InputEvent()> nextInput = {}) : nextInput_(std::move(nextInput)) {}

    bool enterGraphicsMode() override { return true; }
    void leaveGraphicsMode() override {}
    void showFrame(const ScreenMemory&, const Palette&, const FrameChange&) override {}
    void writeText(std::string_view) override {}
    void writeDiagnostic(std::string_view) override {}
    InputEvent pollInput(PollWait) override { return nextInput_ ? nextInput_() : InputEvent{InputKind::EndOfInput, {}}; }
    void discardTypedAhead() override {}
    void pauseBeforeFailureWait() override {}
    void showNotice(std::string_view) override {}
    void endSession(int) override {}

private:
    std::function<InputEvent()> nextInput_;
};

}  // namespace foodweb::bench
