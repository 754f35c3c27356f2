#include "gif/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace foodweb {

FailureNumber fileFailureFor(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENOTDIR:
            return FailureNumber::PathNotFound;
        case EACCES:
        case EPERM:
            return FailureNumber::PermissionDenied;
        case EMFILE:
        case ENFILE:
            return FailureNumber::TooManyFiles;
        case EIO:
            return FailureNumber::DeviceIoError;
        default:
            return FailureNumber::PathFileAccessError;
    }
}

PictureFile::PictureFile(const std::string& name, WhenMissing whenMissing) {
    // Read-only: the program never writes to the picture. O_NONBLOCK lets
    // a pipe or a device open at once (no writer to wait for) so that the
    // check below can refuse it; O_NOCTTY keeps a terminal from becoming
    // the program's own.
    descriptor_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0 && errno == ENOENT && whenMissing == WhenMissing::CreateEmpty) {
        // A missing file is created empty where the caller allows it (the
        // name as given, never the program's own copy). O_EXCL makes the creation refuse
        // a dangling symbolic link instead of creating the file it points
        // to somewhere else. Mode 0666 is narrowed by the umask, as for any
        // file a program creates.
        descriptor_ = ::open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (descriptor_ < 0) {
        throw RuntimeFailure(fileFailureFor(errno));
    }
    // Only a regular file is read: a pipe, a socket, a device or a folder
    // (also behind a link) is refused before anything is read from it.
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor_);
        descriptor_ = -1;
        throw RuntimeFailure(FailureNumber::PathFileAccessError);
    }
}

PictureFile::~PictureFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool PictureFile::refill() {
    if (atEnd_) {
        return false;
    }
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer_.data(), buffer_.size());
        if (got > 0) {
            bufferPos_ = 0;
            bufferEnd_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        if (errno != EINTR) {
            throw RuntimeFailure(FailureNumber::DeviceIoError);
        }
    }
}

std::size_t PictureFile::readThroughRefills(std::uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (bufferPos_ == bufferEnd_ && !refill()) {
            break;
        }
        const std::size_t chunk = std::min(count - done, bufferEnd_ - bufferPos_);
        std::memcpy(destination + done, buffer_.data() + bufferPos_, chunk);
        bufferPos_ += chunk;
        done += chunk;
    }
    return done;
}

}  // namespace foodweb
