// Tells when the program sits idle: it has polled for input twice in a row
// with no change to the screen (no frame shown, no text written) between
// the two polls. A key script's {wait} waits for this, and a key recording
// marks it, so both back ends share this one rule.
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
    bool idle() const { return quietPolls_ >= kPollsToIdle; }

private:
    static constexpr int kPollsToIdle = 2;
    int quietPolls_ = 0;  // polls since the last screen change, up to kPollsToIdle
};

}  // namespace foodweb
