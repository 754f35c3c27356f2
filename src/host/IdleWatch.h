// The one rule for when the program has finished drawing and when it waits,
// used by every back end and by the layers around them:
//
//   - settled: the program has polled once without changing the screen (no
//     frame handed over, no text written) since its last change. Its
//     drawing is complete, so a back end presents the frame now, never a
//     half-drawn one.
//   - idle: it has polled twice in a row without changing the screen. It is
//     waiting for a key: a back end may sleep on its event queue for a few
//     milliseconds per poll, a key script's {wait} goes on, a key recording
//     marks the pause, and a played-out script ends the headless run.
//
// A key handed to the program does not count as a change: the program is
// synchronous, so whatever the key makes it draw is handed over before its
// next poll.
#pragma once

namespace foodweb {

class IdleWatch {
public:
    void noteScreenChange() { quietPolls_ = 0; }
    void notePoll() {
        if (quietPolls_ < kPollsToIdle) {
            ++quietPolls_;
        }
    }
    bool settled() const { return quietPolls_ >= 1; }
    bool idle() const { return quietPolls_ >= kPollsToIdle; }
    // The failure end's pause: the program waits through it.
    void noteWaiting() { quietPolls_ = kPollsToIdle; }

private:
    static constexpr int kPollsToIdle = 2;
    int quietPolls_ = 0;  // polls since the last screen change, up to kPollsToIdle
};

}  // namespace foodweb
