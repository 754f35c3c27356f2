// A source of keys for the program, asked by the session at each of the
// program's polls, in order (Session.h): the key script, the keys typed on
// the back end, auto-run. Each has one job; the session asks the next
// only when one has nothing to say.
#pragma once

#include <optional>

#include "host/BackEnd.h"
#include "host/Host.h"

namespace foodweb {

// What the session knows of the program at the poll at hand.
struct SessionPoll {
    bool idle = false;                   // it sits waiting for a key (IdleWatch.h)
    WaitKind waitKind = WaitKind::Other;  // what its polls wait for (Host::noteWait)
};

class KeySource {
public:
    virtual ~KeySource() = default;

    // The poll's answer when this source decides it: a key or a break, or
    // None to hold the poll (a script's {wait}: nothing is typed, not even
    // by the sources after this one). nullopt lets the next source answer.
    virtual std::optional<InputEvent> nextKey(const SessionPoll& poll) = 0;

    // How long the back end may sleep at this poll as far as this source is
    // concerned: NoWait while it has a key to hand over soon.
    virtual PollWait backEndWait(const SessionPoll& /*poll*/) const { return PollWait::MayWait; }

    // The program dropped the keys typed ahead: those it would have typed
    // before the program next sits idle go too.
    virtual void discardTypedAhead() {}
};

}  // namespace foodweb
