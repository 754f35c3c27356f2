#include "app/OutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "console/ProgramEnd.h"

namespace foodweb {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporarySuffix = ".part";
// The longest file name when the file system does not say (the usual one).
constexpr std::size_t kDefaultNameMax = 255;

std::string reasonFor(const std::string& path, int errorNumber) {
    return path + ": " + std::strerror(errorNumber);
}

// The folder a path's file lives in ("." for a bare name).
std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Whether the path names something to write into as it is rather than to
// replace: a device, a pipe or a socket (followed through links), or any
// existing name in /dev or /proc, such as /dev/stdout, which names
// whatever the process's standard output is, a plain file included.
bool writesStraightThrough(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        return true;
    }
    std::error_code error;
    const std::string folder = fs::weakly_canonical(fs::absolute(folderOf(path), error), error).string();
    for (const std::string_view system : {"/dev", "/proc"}) {
        if (folder.starts_with(system) && (folder.size() == system.size() || folder[system.size()] == '/')) {
            return true;
        }
    }
    return false;
}

// The permission bits a new file gets: those of the regular file it
// replaces, else 0666 narrowed by the umask, as for any file created.
mode_t modeForReplacing(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        return status.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes a rename in the folder last through a power cut. Best effort:
// some file systems refuse to sync a folder, which loses nothing written.
void syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// The temporary file an output is written into before it takes the
// target's place: always the same name, so that a run killed outright
// leaves what it wrote where the next run with that output finds it (and
// starts afresh).
std::string temporaryNameOf(const std::string& path) {
    return path + std::string(kTemporarySuffix);
}

bool sameFile(int descriptor, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Creates the temporary file anew and returns it locked for this run (an
// advisory lock, released when the descriptor is closed). A file of that
// name that no run holds was left by one killed on the way: it is removed
// first. One that a running program holds is left to it, and this output
// refused.
// Failures the system gives name the target, which is what the user named.
int createTemporary(const std::string& target, const std::string& temporary, mode_t mode, std::string& error) {
    // Each turn either takes the name or removes a file left there; a few
    // are enough unless other runs keep taking the name in between.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            // Another run may have taken it for a leftover and removed it
            // between the two calls; then it is not ours to write.
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && sameFile(descriptor, temporary)) {
                ::fchmod(descriptor, mode);
                return descriptor;
            }
            ::close(descriptor);
            continue;
        }
        if (errno != EEXIST) {
            error = reasonFor(target, errno);
            return -1;
        }
        const int leftover = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (leftover < 0) {
            if (errno == ENOENT) {
                continue;  // gone since: try again
            }
            error = errno == ELOOP ? temporary + " is in the way (a link)" : reasonFor(target, errno);
            return -1;
        }
        struct stat status {};
        if (::fstat(leftover, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(leftover);
            error = temporary + " is in the way (not a file)";
            return -1;
        }
        if (::flock(leftover, LOCK_EX | LOCK_NB) != 0) {
            ::close(leftover);
            error = temporary + " is being written by another run";
            return -1;
        }
        if (sameFile(leftover, temporary) && ::unlink(temporary.c_str()) != 0) {
            error = reasonFor(target, errno);
            ::close(leftover);
            return -1;
        }
        ::close(leftover);
    }
    error = temporary + " is being written by another run";
    return -1;
}

// Opens the file a stream or a whole write goes into: a special file
// itself, else the temporary file beside the target. `temporary` gets
// the temporary file's name, or stays empty.
int openForOutput(const std::string& path, std::string& temporary, std::string& error) {
    temporary.clear();
    if (writesStraightThrough(path)) {
        // A pipe without a reader refuses at once instead of blocking; a
        // file behind /dev/stdout is added to, after what is there.
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0) {
            error = reasonFor(path, errno);
            return -1;
        }
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        return descriptor;
    }
    const std::string name = temporaryNameOf(path);
    const int descriptor = createTemporary(path, name, modeForReplacing(path), error);
    if (descriptor < 0) {
        return -1;
    }
    temporary = name;
    return descriptor;
}

}  // namespace

// How an output's descriptor is put in place when it is closed.
enum class OutputStream::Placing : unsigned char {
    StraightThrough,  // a special file, written as it is
    RenameTemporary,  // a temporary file, renamed over the target
    NewFile,          // a numbered file of our own, removed if it failed
};

namespace {

using Placing = OutputStream::Placing;

// Syncs (a file) and closes the descriptor and puts the file in place; on
// failure removes what this run created. `writeErrno` is the first failed
// write's errno, or 0. A temporary file is renamed, or removed, while the
// descriptor still holds its lock, so that no other run takes it for a
// leftover in between.
bool closeOutput(int descriptor, Placing placing, const std::string& target, const std::string& temporary,
                 int writeErrno, std::string& error) {
    int failure = writeErrno;
    // What is written straight through (a terminal, a pipe) need not sync;
    // a file of our own must.
    if (failure == 0 && placing != Placing::StraightThrough && ::fsync(descriptor) != 0) {
        failure = errno;
    }
    if (failure == 0 && placing == Placing::RenameTemporary) {
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            failure = errno;
        } else {
            syncFolder(folderOf(target));
        }
    }
    if (failure != 0) {
        if (placing == Placing::RenameTemporary) {
            ::unlink(temporary.c_str());
        } else if (placing == Placing::NewFile) {
            ::unlink(target.c_str());
        }
    }
    if (::close(descriptor) != 0 && failure == 0 && errno != EINTR) {
        failure = errno;
    }
    if (failure != 0) {
        error = reasonFor(target, failure);
        return false;
    }
    return true;
}

// holdStraightThroughWrites(): whether writes straight through are held,
// and the streams open that write so.
bool holdingStraightThrough = false;
std::vector<OutputStream*> straightThroughStreams;

Placing placingOf(const std::string& temporary) {
    return temporary.empty() ? Placing::StraightThrough : Placing::RenameTemporary;
}

// STEM-NNN.EXT for the number.
std::string numberedName(std::string_view stem, std::string_view extension, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return std::string(stem) + "-" + digits + std::string(extension);
}

// Creates the first free numbered name with O_EXCL (which also refuses a
// link of that name, dangling or not) and returns its descriptor.
int createNumbered(std::string_view stem, std::string_view extension, std::string& name, std::string& error) {
    for (int number = 1; number > 0; ++number) {
        name = numberedName(stem, extension, number);
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            return descriptor;
        }
        if (errno != EEXIST) {
            error = reasonFor(name, errno);
            return -1;
        }
    }
    error = reasonFor(numberedName(stem, extension, 1), EEXIST);
    return -1;
}

}  // namespace

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool checkOutputPath(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "the file name is empty";
        return false;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        reason = path + " is a folder";
        return false;
    }
    const std::string folder = folderOf(path);
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        reason = "the folder " + folder + " does not exist";
        return false;
    }
    if (!S_ISDIR(folderStatus.st_mode)) {
        reason = folder + " is not a folder";
        return false;
    }
    if (writesStraightThrough(path)) {
        return true;  // written into as it is
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = "cannot create files in the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    // The temporary file's name is the longer one, and must fit too.
    const long longestName = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameRoom =
        (longestName > 0 ? static_cast<std::size_t>(longestName) : kDefaultNameMax) - kTemporarySuffix.size();
    const std::size_t pathRoom = PATH_MAX - 1 - kTemporarySuffix.size();
    const bool nameTooLong = fs::path(path).filename().string().size() > nameRoom;
    if (nameTooLong || path.size() > pathRoom) {
        reason = path + ": the file " + (nameTooLong ? "name" : "path") + " is too long (at most " +
                 std::to_string(nameTooLong ? nameRoom : pathRoom) + " bytes, leaving room for the temporary " +
                 std::string(kTemporarySuffix) + " added while it is written)";
        return false;
    }
    struct stat temporaryStatus {};
    const std::string temporary = temporaryNameOf(path);
    if (::lstat(temporary.c_str(), &temporaryStatus) == 0 && !S_ISREG(temporaryStatus.st_mode)) {
        reason = temporary + " is in the way (not a file)";
        return false;
    }
    // A file made read-only is kept so, although the folder would let a
    // new one take its name.
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), W_OK) != 0) {
        reason = path + " is read-only";
        return false;
    }
    return true;
}

bool namesSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::lstat(first.c_str(), &a) == 0 && ::lstat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
        return true;
    }
    std::error_code error;
    const fs::path one = fs::weakly_canonical(fs::absolute(fs::path(folderOf(first)), error), error) /
                         fs::path(first).filename();
    const fs::path other = fs::weakly_canonical(fs::absolute(fs::path(folderOf(second)), error), error) /
                           fs::path(second).filename();
    return !error && one == other;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    std::string temporary;
    const int descriptor = openForOutput(path, temporary, error);
    if (descriptor < 0) {
        return false;
    }
    const int writeErrno = writeAll(descriptor, bytes) ? 0 : errno;
    return closeOutput(descriptor, placingOf(temporary), path, temporary, writeErrno, error);
}

bool writeNumberedFile(std::string_view stem, std::string_view extension, std::string_view bytes,
                       std::string& name, std::string& error) {
    const int descriptor = createNumbered(stem, extension, name, error);
    if (descriptor < 0) {
        return false;
    }
    const int writeErrno = writeAll(descriptor, bytes) ? 0 : errno;
    return closeOutput(descriptor, Placing::NewFile, name, {}, writeErrno, error);
}

std::unique_ptr<OutputStream> OutputStream::open(const std::string& path, std::string& error) {
    std::string temporary;
    const int descriptor = openForOutput(path, temporary, error);
    if (descriptor < 0) {
        return nullptr;
    }
    return std::unique_ptr<OutputStream>(new OutputStream(descriptor, placingOf(temporary), path, temporary));
}

std::unique_ptr<OutputStream> OutputStream::openNumbered(std::string_view stem, std::string_view extension,
                                                         std::string& error) {
    std::string name;
    const int descriptor = createNumbered(stem, extension, name, error);
    if (descriptor < 0) {
        return nullptr;
    }
    return std::unique_ptr<OutputStream>(new OutputStream(descriptor, Placing::NewFile, name, {}));
}

OutputStream::OutputStream(int descriptor, Placing placing, std::string target, std::string temporary)
    : descriptor_(descriptor), placing_(placing), target_(std::move(target)), temporary_(std::move(temporary)) {
    if (placing_ == Placing::StraightThrough) {
        straightThroughStreams.push_back(this);
        holds_ = holdingStraightThrough;
    }
}

void OutputStream::holdStraightThroughWrites(bool hold) {
    holdingStraightThrough = hold;
    for (OutputStream* stream : straightThroughStreams) {
        stream->holds_ = hold;
    }
    if (!hold) {
        flushHeldWrites();
    }
}

void OutputStream::flushHeldWrites() {
    for (OutputStream* stream : straightThroughStreams) {
        stream->flushHeld();
    }
}

void OutputStream::forget() {
    std::erase(straightThroughStreams, this);
}

void OutputStream::hold(std::string_view bytes) {
    if (bytes.size() > kHeldBytes) {
        flushHeld();
        if (firstErrno_ == 0 && !writeAll(descriptor_, bytes)) {
            firstErrno_ = errno;
        }
        return;
    }
    std::memcpy(heldRoom(bytes.size()), bytes.data(), bytes.size());
    heldBytes_ += bytes.size();
}

char* OutputStream::heldRoom(std::size_t most) {
    if (most > kHeldBytes - heldBytes_) {
        flushHeld();
    }
    if (!held_) {
        held_.reset(new char[kHeldBytes]);
    }
    return held_.get() + heldBytes_;
}

void OutputStream::flushHeld() {
    if (heldBytes_ == 0) {
        return;
    }
    if (firstErrno_ == 0 && !writeAll(descriptor_, {held_.get(), heldBytes_})) {
        firstErrno_ = errno;
    }
    heldBytes_ = 0;
}

bool OutputStream::isStraightThrough() const { return placing_ == Placing::StraightThrough; }

OutputStream::~OutputStream() {
    std::string ignored;
    finish(ignored);
}

void OutputStream::write(std::string_view bytes) {
    if (finished_ || firstErrno_ != 0) {
        return;
    }
    empty_ = empty_ && bytes.empty();
    if (holds_) {
        hold(bytes);
        return;
    }
    if (!writeAll(descriptor_, bytes)) {
        firstErrno_ = errno;
        return;
    }
    end_ += bytes.size();
    writeTail();
}

char* OutputStream::room(std::size_t most) {
    roomHeld_ = !finished_ && firstErrno_ == 0 && holds_ && most <= kHeldBytes;
    if (roomHeld_) {
        return heldRoom(most);
    }
    room_.resize(std::max(room_.size(), most));
    return room_.data();
}

void OutputStream::writeRoom(std::size_t count) {
    if (!roomHeld_) {
        write({room_.data(), count});
    } else if (!finished_ && firstErrno_ == 0) {
        empty_ = empty_ && count == 0;
        heldBytes_ += count;
    }
}

void OutputStream::setTail(std::string_view bytes) {
    if (finished_ || firstErrno_ != 0) {
        return;
    }
    const bool shorter = bytes.size() < tail_.size();
    tail_ = bytes;
    writeTail();
    // A shorter tail leaves the end of the longer one behind it.
    if (shorter && placing_ != Placing::StraightThrough &&
        ::ftruncate(descriptor_, static_cast<off_t>(end_ + tail_.size())) != 0) {
        firstErrno_ = errno;
    }
}

void OutputStream::writeTail() {
    if (tail_.empty() || placing_ == Placing::StraightThrough) {
        return;  // a pipe's comes at finish()
    }
    std::string_view rest = tail_;
    auto at = static_cast<off_t>(end_);
    while (!rest.empty()) {
        const ssize_t written = ::pwrite(descriptor_, rest.data(), rest.size(), at);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            firstErrno_ = errno;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
        at += written;
    }
}

bool OutputStream::finishKeepingWholePart(std::string& error) {
    if (finished_ || firstErrno_ == 0 || placing_ != Placing::NewFile || end_ == 0) {
        return finish(error);
    }
    // A write that failed may have left part of its bytes after the last
    // whole one, over the tail: they go, and the tail comes back.
    const int writeErrno = firstErrno_;
    firstErrno_ = 0;
    if (::ftruncate(descriptor_, static_cast<off_t>(end_)) != 0) {
        firstErrno_ = errno;
    } else {
        writeTail();
    }
    std::string unused;
    const bool kept = finish(unused);  // removes the file if this failed too
    error = reasonFor(target_, writeErrno);
    if (kept) {
        error += "; what was written before it is kept";
    }
    return false;
}

bool OutputStream::finish(std::string& error) {
    if (finished_) {
        return true;
    }
    flushHeld();
    if (placing_ == Placing::StraightThrough && !tail_.empty() && firstErrno_ == 0 && !writeAll(descriptor_, tail_)) {
        firstErrno_ = errno;
    }
    finished_ = true;
    forget();
    return closeOutput(descriptor_, placing_, target_, temporary_, firstErrno_, error);
}

void OutputStream::discard() {
    if (finished_) {
        return;
    }
    finished_ = true;
    flushHeld();  // what a device got is not taken back
    forget();
    if (placing_ == Placing::RenameTemporary) {
        ::unlink(temporary_.c_str());
    } else if (placing_ == Placing::NewFile) {
        ::unlink(target_.c_str());
    }
    ::close(descriptor_);
}

int OutputFailures::exitStatusAfter(int exitStatus) const {
    if (failed_ && (exitStatus == kExitNormal || exitStatus == kExitScriptEnded)) {
        return kExitFailure;
    }
    return exitStatus;
}

}  // namespace foodweb
