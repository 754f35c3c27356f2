// The keys and breaks typed on the back end, in the order they came: the
// session takes them in at every poll and hands them out one a poll, once
// the key script (ahead of them) has nothing to say.
#pragma once

#include <deque>
#include <utility>

#include "app/KeySource.h"

namespace foodweb {

class TypedKeys final : public KeySource {
public:
    void add(InputEvent key) { queued_.push_back(std::move(key)); }

    std::optional<InputEvent> nextKey(const SessionPoll&) override {
        if (queued_.empty()) {
            return std::nullopt;
        }
        InputEvent next = std::move(queued_.front());
        queued_.pop_front();
        return next;
    }
    PollWait backEndWait(const SessionPoll&) const override {
        return queued_.empty() ? PollWait::MayWait : PollWait::NoWait;
    }
    void discardTypedAhead() override { queued_.clear(); }

private:
    std::deque<InputEvent> queued_;
};

}  // namespace foodweb
