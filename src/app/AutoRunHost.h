// Auto-run: the host command ToggleAutoRun (F5 in the window) turns it on
// and off. While it is on, this layer types "s" at a fixed rate of
// generations per second, but only while the program waits at the
// simulation screen's command poll (Host::noteWait): never into a typed
// line, the rate editor or a title screen. Any key or break from the layers
// inside stops it and is then delivered as usual. The window title says
// "auto-run 30/s" or "auto-run off".
//
// While it types, the back end is polled without sleeping when the next "s"
// is a few milliseconds off or less, and this layer does that short wait
// itself, so a rate of 1000 a second is kept; while it is off, every poll
// goes through unchanged.
#pragma once

#include <chrono>
#include <memory>

#include "host/ForwardingHost.h"
#include "host/IdleWatch.h"

namespace foodweb {

class AutoRunHost final : public ForwardingHost {
public:
    AutoRunHost(std::unique_ptr<Host> inner, int generationsPerSecond);

    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void writeText(std::string_view text) override;
    void noteWait(WaitKind kind) override;
    InputEvent pollInput(PollWait wait) override;

    bool running() const { return running_; }

private:
    using Clock = std::chrono::steady_clock;

    // Whether the event toggles auto-run or stops it (any key or break while
    // it runs). Inline, so that a poll whose event leaves auto-run alone
    // makes no further call (which the web build would make through an
    // exception wrapper, the event being there to destroy).
    bool changesRunning(const InputEvent& event) const {
        return (event.kind == InputKind::HostCommand && event.command == HostCommand::ToggleAutoRun) ||
               (running_ && (event.kind == InputKind::Key || event.kind == InputKind::Break));
    }
    // Acts on an event that changesRunning; returns what the poll returns.
    InputEvent handle(InputEvent event);
    void setRunning(bool running);

    int rate_;
    Clock::duration period_;
    bool running_ = false;
    Clock::time_point nextStep_{};
    WaitKind waitKind_ = WaitKind::Other;
    IdleWatch idleWatch_;
};

}  // namespace foodweb
