// Auto-run: the host command ToggleAutoRun (F5 in the window) turns it on
// and off. While it is on, it types "s" at a fixed rate of generations per
// second, but only while the program waits at the simulation screen's
// command poll (Host::noteWait): never into a typed line, the rate editor
// or a title screen. It is the session's last source of keys, so any key
// or break from the others (the script, the keyboard) comes first, stops
// it, and is delivered as usual. The window title says "auto-run 30/s" or
// "auto-run off".
//
// While it types, the back end is polled without sleeping when the next "s"
// is a few milliseconds off or less, and auto-run does that short wait
// itself, so a rate of 1000 a second is kept; while it is off, it asks
// nothing of any poll.
#pragma once

#include <chrono>

#include "app/KeySource.h"

namespace foodweb {

class AutoRun final : public KeySource {
public:
    // `notices`: where "auto-run 30/s" and "auto-run off" are shown.
    AutoRun(int generationsPerSecond, BackEnd& notices);

    std::optional<InputEvent> nextKey(const SessionPoll& poll) override;
    PollWait backEndWait(const SessionPoll& poll) const override;

    void toggle() { setRunning(!running_); }
    // A key or break from another source reached the program.
    void noteOtherKey() {
        if (running_) {
            setRunning(false);
        }
    }
    bool running() const { return running_; }

private:
    using Clock = std::chrono::steady_clock;

    bool typing(const SessionPoll& poll) const { return running_ && poll.waitKind == WaitKind::CommandPoll; }
    void setRunning(bool running);

    int rate_;
    Clock::duration period_;
    BackEnd& notices_;
    bool running_ = false;
    Clock::time_point nextStep_{};
};

}  // namespace foodweb
