// The one rule for when the program has finished drawing and when it waits,
// kept by the session from the Console's calls:
//
//   - settled: the program has polled once without changing the screen (no
//     frame handed over, no text written) since its last change. Its
//     drawing is complete, so the back end presents the frame now, never a
//     half-drawn one.
//   - idle: it has polled twice in a row without changing the screen. It is
//     waiting for a key: the back end may sleep on its event queue (the
//     window and the page until their next event), a key script's {wait}
//     and {shot} go on, a key recording marks the pause, a GIF recording
//     keeps the frame, and a played-out script ends the headless run.
//
// A key handed to the program counts as a change (noteKeyHandedOver): the
// program may draw what a key does only on the pass after the one that
// took it (the simulation screen repaints its panel before it acts on
// "+"), so it is idle again only after two quiet polls that follow the key.
// So a window never sleeps before it shows what a key did, a page never
// waits for the next key too early, and a {wait} never passes too soon.
#pragma once

namespace foodweb {

class IdleWatch {
public:
    void noteScreenChange() { quietPolls_ = 0; }
    void noteKeyHandedOver() { quietPolls_ = 0; }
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
