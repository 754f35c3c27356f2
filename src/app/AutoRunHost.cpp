#include "app/AutoRunHost.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

namespace foodweb {
namespace {

// The longest this layer sleeps waiting for the next "s": as long as a back
// end's brief wait (PollWait::Briefly) may sleep on its event queue.
constexpr auto kMaxSleep = std::chrono::milliseconds(10);

}  // namespace

AutoRunHost::AutoRunHost(std::unique_ptr<Host> inner, int generationsPerSecond)
    : ForwardingHost(std::move(inner)), rate_(generationsPerSecond),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / generationsPerSecond) {}

void AutoRunHost::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    idleWatch_.noteScreenChange();
    inner().showFrame(pixels, palette, change);
}

void AutoRunHost::writeText(std::string_view text) {
    idleWatch_.noteScreenChange();
    inner().writeText(text);
}

void AutoRunHost::noteWait(WaitKind kind) {
    waitKind_ = kind;
    inner().noteWait(kind);
}

InputEvent AutoRunHost::pollInput(PollWait wait) {
    idleWatch_.notePoll();
    if (!running_ || waitKind_ != WaitKind::CommandPoll) {
        InputEvent event = inner().pollInput(wait);
        if (changesRunning(event)) {
            return handle(std::move(event));
        }
        return event;
    }
    // Far from the next "s", the back end may wait on its own queue (and
    // wakes for a key), but only briefly: the page's wait would otherwise
    // last until the next key. Close to it, this layer waits, so the "s" is
    // on time.
    const bool stepSoon = nextStep_ - Clock::now() <= kMaxSleep;
    const bool mayWait = wait != PollWait::NoWait;
    InputEvent event = inner().pollInput(stepSoon || !mayWait ? PollWait::NoWait : PollWait::Briefly);
    if (changesRunning(event)) {
        return handle(std::move(event));
    }
    if (event.kind != InputKind::None) {
        return event;
    }
    if (stepSoon && mayWait && idleWatch_.idle()) {
        std::this_thread::sleep_until(nextStep_);
    }
    const Clock::time_point now = Clock::now();
    if (now < nextStep_) {
        return {};
    }
    // On schedule while the program keeps up; one that fell behind goes on
    // from now rather than catching up in a burst.
    nextStep_ = std::max(nextStep_ + period_, now);
    idleWatch_.noteKeyHandedOver();
    return {InputKind::Key, "s"};
}

InputEvent AutoRunHost::handle(InputEvent event) {
    if (event.kind == InputKind::HostCommand) {
        setRunning(!running_);
        return {};
    }
    setRunning(false);
    return event;
}

void AutoRunHost::setRunning(bool running) {
    running_ = running;
    nextStep_ = Clock::now();
    inner().showNotice(running ? "auto-run " + std::to_string(rate_) + "/s" : std::string("auto-run off"));
}

}  // namespace foodweb
