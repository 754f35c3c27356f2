// A Host and a BackEnd that cost nothing: frames and text go nowhere, and
// each key poll asks the benchmark for the next key, so the Console's own
// work (with the Host) or the Console's and the session's (with the
// BackEnd) is all that is measured.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "host/BackEnd.h"
#include "host/Host.h"

namespace foodweb::bench {

using NextInput = std::function<InputEvent()>;

inline InputEvent nextOrEnd(const NextInput& nextInput) {
    return nextInput ? nextInput() : InputEvent{InputKind::EndOfInput, {}};
}

class BenchHost : public Host {
public:
    explicit BenchHost(NextInput nextInput = {}) : nextInput_(std::move(nextInput)) {}

    bool enterGraphicsMode() override { return true; }
    void leaveGraphicsMode() override {}
    void showFrame(const ScreenMemory&, const Palette&, const FrameChange&) override {}
    void writeText(std::string_view) override {}
    void writeDiagnostic(std::string_view) override {}
    InputEvent pollInput() override { return nextOrEnd(nextInput_); }
    void discardTypedAhead() override {}
    void pauseBeforeFailureWait() override {}

private:
    NextInput nextInput_;
};

class BenchBackEnd : public BackEnd {
public:
    explicit BenchBackEnd(NextInput nextInput = {}) : nextInput_(std::move(nextInput)) {}

    bool enterGraphicsMode() override { return true; }
    void leaveGraphicsMode() override {}
    void showFrame(const ScreenMemory&, const Palette&, const FrameChange&) override {}
    void writeText(std::string_view) override {}
    void writeDiagnostic(std::string_view) override {}
    InputEvent pollInput(const PollState&) override { return nextOrEnd(nextInput_); }
    void discardTypedAhead() override {}
    void pauseBeforeFailureWait() override {}
    void showNotice(std::string_view) override {}
    void endSession(int) override {}

private:
    NextInput nextInput_;
};

}  // namespace foodweb::bench
