// Ends the window's wait on SDL's event queue from a signal handler. SDL
// restarts its wait when a signal interrupts it, and none of its calls may
// be made from a handler, so the handler only writes a byte to a pipe; a
// thread of this object's own reads it and pushes an event, which SDL's
// wait wakes for. The event carries nothing: the waiting poll returns and
// the program's next poll sees what the signal noted.
#pragma once

#include <SDL.h>

#include <thread>

namespace foodweb {

class EventWaitWake {
public:
    // Starts the thread; SDL's event queue must be up (SDL_Init).
    EventWaitWake();
    // Stops the thread, before SDL_Quit.
    ~EventWaitWake();
    EventWaitWake(const EventWaitWake&) = delete;
    EventWaitWake& operator=(const EventWaitWake&) = delete;

    // Async-signal-safe: a write to the pipe, which never blocks.
    void wake() noexcept;

    // Whether an event is this object's, to be dropped.
    bool isWake(const SDL_Event& event) const { return event.type == eventType_; }

private:
    void pushEventsUntilClosed();

    Uint32 eventType_;
    int pipe_[2] = {-1, -1};  // read end, write end
    std::thread thread_;
};

}  // namespace foodweb
