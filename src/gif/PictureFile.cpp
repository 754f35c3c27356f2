#include "gif/PictureFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace foodweb {

namespace {

// Refusals of write access after which the file is tried read-only.
bool writeAccessRefused(int errorNumber) {
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS || errorNumber == ETXTBSY;
}

}  // namespace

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

PictureFile::PictureFile(const std::string& name) {
    // An existing file is opened as it is, never truncated or changed.
    descriptor_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor_ >= 0) {
        return;
    }
    const int readWriteError = errno;
    if (readWriteError == ENOENT) {
        // A missing file is created empty. O_EXCL makes the creation refuse
        // a dangling symbolic link instead of creating the file it points
        // to somewhere else. Mode 0666 is narrowed by the umask, as for any
        // file a program creates.
        descriptor_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            return;
        }
        throw RuntimeFailure(fileFailureFor(errno));
    }
    if (!writeAccessRefused(readWriteError)) {
        throw RuntimeFailure(fileFailureFor(readWriteError));
    }
    descriptor_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ >= 0) {
        return;
    }
    throw RuntimeFailure(fileFailureFor(errno));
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
            throw RuntimeFailure(errno == EISDIR ? FailureNumber::PathFileAccessError : FailureNumber::DeviceIoError);
        }
    }
}

std::size_t PictureFile::read(std::uint8_t* destination, std::size_t count) {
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
