#include "host/sdl/EventWaitWake.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace foodweb {

namespace {

Uint32 registeredEventType() {
    const Uint32 type = SDL_RegisterEvents(1);
    return type != static_cast<Uint32>(-1) ? type : static_cast<Uint32>(SDL_USEREVENT);
}

}  // namespace

EventWaitWake::EventWaitWake() : eventType_(registeredEventType()) {
    if (::pipe(pipe_) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;  // no wake: a signal then ends the wait at the next event
    }
    for (const int end : pipe_) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    // A handler that meets a full pipe drops its byte: the ones already
    // there will wake the thread.
    ::fcntl(pipe_[1], F_SETFL, ::fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
    // The thread takes no signals, so that the handlers run on the threads
    // of the program, whose waits they mean to cut short.
    sigset_t all;
    sigset_t kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    thread_ = std::thread([this] { pushEventsUntilClosed(); });
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

EventWaitWake::~EventWaitWake() {
    if (pipe_[1] >= 0) {
        ::close(pipe_[1]);  // the thread reads the end of the pipe and stops
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    if (pipe_[0] >= 0) {
        ::close(pipe_[0]);
    }
}

void EventWaitWake::wake() noexcept {
    if (pipe_[1] >= 0) {
        const int saved = errno;  // a handler leaves errno as it found it
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(pipe_[1], &byte, 1);
        errno = saved;
    }
}

void EventWaitWake::pushEventsUntilClosed() {
    char bytes[64];
    for (;;) {
        const ssize_t count = ::read(pipe_[0], bytes, sizeof bytes);
        if (count == 0 || (count < 0 && errno != EINTR)) {
            return;
        }
        if (count > 0) {
            SDL_Event event{};
            event.type = eventType_;
            SDL_PushEvent(&event);
        }
    }
}

}  // namespace foodweb
