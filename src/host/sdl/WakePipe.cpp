#include "host/sdl/WakePipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace foodweb {

WakePipe::WakePipe() {
    if (::pipe(ends_) != 0) {
        ends_[0] = ends_[1] = -1;
        return;
    }
    // Neither end ever blocks: a handler that meets a full pipe drops its
    // byte (those there already wake the wait), and drain stops when empty.
    for (const int end : ends_) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
}

WakePipe::~WakePipe() {
    for (const int end : ends_) {
        if (end >= 0) {
            ::close(end);
        }
    }
}

void WakePipe::wake() noexcept {
    if (ends_[1] < 0) {
        return;
    }
    const int saved = errno;  // a handler leaves errno as it found it
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(ends_[1], &byte, 1);
    errno = saved;
}

void WakePipe::drain() {
    if (ends_[0] < 0) {
        return;
    }
    char bytes[64];
    while (::read(ends_[0], bytes, sizeof bytes) > 0 || errno == EINTR) {
    }
}

}  // namespace foodweb
