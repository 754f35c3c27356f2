#include "app/AutoRun.h"

#include <algorithm>
#include <string>
#include <thread>

namespace foodweb {
namespace {

// The longest auto-run sleeps waiting for the next "s": as long as a back
// end's brief wait (PollWait::Briefly) may sleep on its event queue.
constexpr auto kMaxSleep = std::chrono::milliseconds(10);

}  // namespace

AutoRun::AutoRun(int generationsPerSecond, BackEnd& notices)
    : rate_(generationsPerSecond),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / generationsPerSecond),
      notices_(notices) {}

PollWait AutoRun::backEndWait(const SessionPoll& poll) const {
    if (!typing(poll)) {
        return PollWait::MayWait;
    }
    // Far from the next "s", the back end may wait on its own queue (and
    // wakes for a key), but only briefly: the page's wait would otherwise
    // last until the next key. Close to it, auto-run waits itself, so the
    // "s" is on time.
    return nextStep_ - Clock::now() <= kMaxSleep ? PollWait::NoWait : PollWait::Briefly;
}

std::optional<InputEvent> AutoRun::nextKey(const SessionPoll& poll) {
    if (!typing(poll)) {
        return std::nullopt;
    }
    if (poll.idle && nextStep_ - Clock::now() <= kMaxSleep) {
        std::this_thread::sleep_until(nextStep_);
    }
    const Clock::time_point now = Clock::now();
    if (now < nextStep_) {
        return InputEvent{};
    }
    // On schedule while the program keeps up; one that fell behind goes on
    // from now rather than catching up in a burst.
    nextStep_ = std::max(nextStep_ + period_, now);
    return InputEvent{InputKind::Key, "s"};
}

void AutoRun::setRunning(bool running) {
    running_ = running;
    nextStep_ = Clock::now();
    notices_.showNotice(running ? "auto-run " + std::to_string(rate_) + "/s" : std::string("auto-run off"));
}

}  // namespace foodweb
