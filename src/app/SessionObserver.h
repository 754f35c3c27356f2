// What the session tells the outputs that follow the run (Session.h): the
// exports, the GIF recording, the key recording, the kept session. Each
// observer is told, in the session's order, of every frame shown and every
// key the program took; the session's end is told in the opposite order, so an observer
// that reads another's state (the GIF recording reads the exports' frame)
// finishes first. An observer the run does not need is not in the list.
#pragma once

#include "host/Input.h"
#include "host/Screen.h"

namespace foodweb {

class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // The program handed over a frame that differs from the last in
    // `change`'s bands.
    virtual void frameShown(const ScreenMemory& /*pixels*/, const Palette& /*palette*/,
                            const FrameChange& /*change*/) {}
    // The program polls and sits idle (IdleWatch.h): it waits on the frame
    // shown last.
    virtual void programIdle() {}
    // The program took a key or break; `afterIdle`: it sat idle before it.
    // Never throws (an output notes its failure for its end): the session
    // tells of every key, and on the page a call that may throw past the
    // key in hand costs a call out of the program.
    virtual void keyTaken(const InputEvent& /*key*/, bool /*afterIdle*/) noexcept {}
    // The program dropped the keys typed ahead.
    virtual void typedAheadDropped() {}
    // The run is stopped from outside the program (the window closed, a
    // signal, the display lost): the program ends without having chosen to.
    virtual void sessionStopped() {}
    // The run is over: finish what was written.
    virtual void sessionEnds() {}
};

}  // namespace foodweb
