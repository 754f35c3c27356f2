// Ends the window's wait from a signal handler. A signal alone would not:
// SDL's wait starts again after one, and a signal that comes just before a
// wait begins finds nothing to cut short. So the handler writes a byte to
// this pipe (async-signal-safe, and it never blocks), and the wait watches
// the pipe's other end beside the window system's connection.
#pragma once

namespace foodweb {

class WakePipe {
public:
    // Without a pipe (none could be made), wake() does nothing.
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // Async-signal-safe.
    void wake() noexcept;

    // The end to watch: readable once woken; -1 without a pipe.
    int descriptor() const { return ends_[0]; }

    // Takes what wake() wrote, once the wait it was for is over.
    void drain();

private:
    int ends_[2] = {-1, -1};  // read, write
};

}  // namespace foodweb
