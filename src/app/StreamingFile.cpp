/*
 * Owns one POSIX descriptor and writes to it without a buffer, keeping the first failure as text.
 * The two create functions hand out objects with an open descriptor; -1 marks one that is closed
 * or moved from. Writing stops at the first failure, but the descriptor is still closed, once.
 * Reasons come from errno, so fail() has to run before another call can change it.
 */
#include "app/StreamingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace foodweb {
namespace {

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
constexpr mode_t kFileMode = 0666;  // less the umask, as for any new file

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

std::optional<StreamingFile> StreamingFile::create(const std::string& path, std::string& error) {
    struct stat status {};
    // Only a link is removed. A regular file stays and is emptied by O_TRUNC, so it keeps its mode
    // and its other hard links. When lstat fails, as for a new name, open decides.
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::unlink(path.c_str()) != 0) {
        error = reason(path);
        return std::nullopt;
    }
    // O_NOFOLLOW: a link put there since is refused rather than followed.
    const int descriptor = ::open(path.c_str(), kCreateFlags | O_TRUNC, kFileMode);
    if (descriptor < 0) {
        error = reason(path);
        return std::nullopt;
    }
    return StreamingFile(descriptor, path);
}

std::optional<StreamingFile> StreamingFile::createNumbered(const char* numberedName, std::string& path,
                                                           std::string& error) {
    constexpr int kLastNumber = 999999;
    for (int number = 1; number <= kLastNumber; ++number) {
        char name[64];
        // The pattern's width is a minimum: 7 gives 007, and 1000 gives 1000.
        std::snprintf(name, sizeof name, numberedName, number);
        // O_EXCL: an existing name, a dangling link included, is skipped.
        const int descriptor = ::open(name, kCreateFlags | O_EXCL, kFileMode);
        if (descriptor >= 0) {
            path = name;
            return StreamingFile(descriptor, name);
        }
        // Only a taken name moves on to the next number; a missing folder, say, would fail for
        // that one too.
        if (errno != EEXIST) {
            error = reason(name);
            return std::nullopt;
        }
    }
    error = "no free name left";
    return std::nullopt;
}

StreamingFile::StreamingFile(StreamingFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)),
      failure_(std::move(other.failure_)) {}

StreamingFile& StreamingFile::operator=(StreamingFile&& other) noexcept {
    // Without this test, assigning an object to itself would close the file it is meant to keep.
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

StreamingFile::~StreamingFile() { close(); }

bool StreamingFile::write(std::span<const std::byte> bytes) {
    if (descriptor_ < 0 || failed()) {
        return false;
    }
    while (!bytes.empty()) {
        // The kernel may take less than asked: when 600 of 1000 bytes go out, the next pass writes
        // the other 400.
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        // A signal that came before any byte was written is no failure. SignalHost's handler is
        // installed without SA_RESTART, so the call is not restarted by itself.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                // A result of 0 sets no errno, so one is given here, or fail() would report a
                // stale reason.
                errno = EIO;
            }
            fail();
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool StreamingFile::close() {
    if (descriptor_ < 0) {
        return !failed();
    }
    // The member is -1 before the result is known, so a failed close is not tried again on a
    // number that may by then belong to another file. An earlier write failure keeps its reason.
    if (::close(std::exchange(descriptor_, -1)) != 0 && !failed()) {
        fail();
    }
    return !failed();
}

void StreamingFile::fail() { failure_ = reason(path_); }

}  // namespace foodweb
