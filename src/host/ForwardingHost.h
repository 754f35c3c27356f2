// A host that passes every call on to the back end it wraps: the base of
// the decorators that compose around any back end (key scripts, key
// recording, exports), so that each overrides only the calls it is about.
#pragma once

#include <memory>
#include <utility>

#include "host/Host.h"

namespace foodweb {

class ForwardingHost : public Host {
public:
    explicit ForwardingHost(std::unique_ptr<Host> inner) : inner_(std::move(inner)) {}

    bool enterGraphicsMode() override { return inner_->enterGraphicsMode(); }
    void leaveGraphicsMode() override { inner_->leaveGraphicsMode(); }
    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override {
        inner_->showFrame(pixels, palette, change);
    }
    void writeText(std::string_view text) override { inner_->writeText(text); }
    void writeDiagnostic(std::string_view text) override { inner_->writeDiagnostic(text); }
    InputEvent pollInput(PollWait wait) override { return inner_->pollInput(wait); }
    void noteWait(WaitKind kind) override { inner_->noteWait(kind); }
    void interruptWait() noexcept override { inner_->interruptWait(); }
    void discardTypedAhead() override { inner_->discardTypedAhead(); }
    void pauseBeforeFailureWait() override { inner_->pauseBeforeFailureWait(); }
    void offerFile(const std::string& path) override { inner_->offerFile(path); }
    void showNotice(std::string_view notice) override { inner_->showNotice(notice); }
    void endSession(int exitStatus) override { inner_->endSession(exitStatus); }

protected:
    Host& inner() { return *inner_; }

private:
    std::unique_ptr<Host> inner_;
};

}  // namespace foodweb
