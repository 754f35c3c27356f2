// Output files: every file the program writes (the exports, the key
// recording, the numbered screenshots of a host key) goes through here, so
// that none of them is ever left cut short or written somewhere unexpected.
//
//   - checkOutputPath, before the run: a path that cannot work is refused
//     with its reason while nothing has run yet (its name too long to take
//     the temporary file's ".part" included).
//   - writeFileAtomically: the bytes go to a new temporary file in the
//     target's folder, TARGET.part, are flushed and synced, and the
//     temporary file is renamed over the target. An existing file is kept whole or replaced
//     whole; a symbolic link at the target is replaced by the new file and
//     the file it pointed to is left alone.
//   - createNumberedFile: STEM-NNN.EXT at the next free number, created with
//     O_EXCL, so it never overwrites a file nor follows a link.
//   - OutputStream, for files written as the run goes (the key recording,
//     the CSV series, GIF recordings).
//
// A target that exists and is no regular file (a terminal, /dev/null, a
// pipe), and any existing name in /dev or /proc (/dev/stdout), is written
// straight through instead, added to the end: replacing a device, a pipe
// or a system link by a file is never what was asked.
//
// Every reason is one line naming the file and the system's reason, e.g.
// "out/shot.png: No space left on device".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace foodweb {

// Refuses, with a one-line reason, a path that cannot be written as an
// output: an empty one, a folder, one in a folder that does not exist or
// takes no new files, an existing file that is read-only, a name with no
// room for ".part", a TARGET.part that is no file.
bool checkOutputPath(const std::string& path, std::string& reason);

// Whether two paths name the same file, existing or still to be created:
// the same name in the same folder (links in the folders resolved), or the
// same existing file under two names (hard links).
bool namesSameFile(const std::string& first, const std::string& second);

// Writes every byte to the descriptor, through short writes and
// interrupted calls; false, with errno set, when a write fails.
bool writeAll(int descriptor, std::string_view bytes);

// Writes the whole file at once, atomically (see above).
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Creates STEM-NNN.EXT (NNN from 001, more digits past 999) in the working
// directory under the first free number and writes `bytes` into it; `name`
// gets the name taken. A file whose write fails is removed again.
bool writeNumberedFile(std::string_view stem, std::string_view extension, std::string_view bytes,
                       std::string& name, std::string& error);

// A file written as the run goes.
//
// Atomicity: the stream writes into a new temporary file beside the target,
// TARGET.part, straight through to the system with every write (no buffer
// in the process), so a process killed outright leaves what was written so
// far in that file; the next run with that output starts it afresh (while
// a run writes it, it holds a lock on it, and no other run takes it over).
// finish() syncs it and renames it over the target: until then the target
// is what it was before the run. A stream
// whose write failed removes its temporary file at finish() and leaves the
// target as it was. A numbered stream writes into its own new numbered file
// directly (there is nothing there to keep).
class OutputStream {
public:
    // Null, with the reason in `error`, when the temporary file cannot be
    // created.
    static std::unique_ptr<OutputStream> open(const std::string& path, std::string& error);
    // STEM-NNN.EXT as for writeNumberedFile; name() tells which.
    static std::unique_ptr<OutputStream> openNumbered(std::string_view stem, std::string_view extension,
                                                      std::string& error);

    // Finishes the stream if finish() was not called; a failure then goes
    // unreported, so callers that report call finish() themselves.
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Writes the bytes through. After a failure, later writes are dropped
    // and finish() reports the first failure.
    void write(std::string_view bytes);
    // The same for one byte, inline while the stream holds its writes
    // (holdStraightThroughWrites): the page's key recording writes most
    // keys so, one a poll.
    void writeByte(char byte) {
        if (holds_ && firstErrno_ == 0 && !finished_ && held_ && heldBytes_ < kHeldBytes) {
            held_[heldBytes_++] = byte;
            empty_ = false;
            return;
        }
        write(std::string_view(&byte, 1));
    }

    // For a writer that makes its bytes where they go (a CSV row every
    // generation, straight into what is held): room for at least `most`
    // bytes, into which the caller puts the next write's bytes, and
    // writeRoom(count), which then writes the first `count` of them as
    // write() does. The room holds until the stream's next call.
    char* room(std::size_t most);
    void writeRoom(std::size_t count);

    // Bytes that end the file as it stands (a GIF's trailer), written
    // after everything so far and again after every later write, which
    // goes over them: a file of ours is then whole at every moment, even
    // when the process is killed outright. Written through to a pipe or a
    // device, which cannot be gone back over, they come once, at finish().
    void setTail(std::string_view bytes);

    // Whether a write failed; finish() then reports it.
    bool failed() const { return firstErrno_ != 0; }
    // Whether no byte was handed to write() yet.
    bool empty() const { return empty_; }
    // Whether it writes into its target as it is (a device, a pipe): such a
    // target has nothing to keep, so it is no loss when nothing comes.
    bool isStraightThrough() const;

    // Syncs, closes and puts the file in place; false with the reason when
    // any write or this failed. Later calls do nothing and return true.
    bool finish(std::string& error);

    // The same, except that a numbered stream whose write failed keeps what
    // was written whole before the failure, with its tail after it (a GIF
    // recording up to its last whole frame, a whole GIF still), rather than
    // removing its file; the reason then says so. Other streams finish as
    // finish() does.
    bool finishKeepingWholePart(std::string& error);

    // Closes the stream and removes what it created (its temporary file,
    // or its numbered file), leaving the target as it was before the run:
    // for a stream opened for a run that does not take place, or an output
    // with nothing to hold (no point plotted, no key received: like a
    // screenshot without a frame, it is reported and its target kept).
    // Later calls, and finish(), do nothing.
    void discard();

    const std::string& name() const { return target_; }

    // For a back end under which nothing written into a device can be seen
    // or kept before the back end lets others run (the page, which runs
    // only while the program waits or yields to it): while `hold`, what is
    // written straight through is held in the process, and handed over
    // when flushHeldWrites() is called (or a megabyte piles up, or the
    // stream finishes), in one write instead of one a row or a key.
    static void holdStraightThroughWrites(bool hold);
    // Writes out what every stream holds.
    static void flushHeldWrites();

    enum class Placing : unsigned char;  // how finish() puts the file in place

private:
    OutputStream(int descriptor, Placing placing, std::string target, std::string temporary);
    void writeTail();
    void hold(std::string_view bytes);
    // Where `most` bytes more can be held, what is held written out first
    // when they would not fit; `most` is at most what may be held.
    char* heldRoom(std::size_t most);
    void flushHeld();
    void forget();  // leaves the streams flushHeldWrites() writes out

    int descriptor_;
    Placing placing_;
    std::string target_;
    std::string temporary_;  // empty when writing into the target itself
    std::string tail_;
    // The most a stream holds before it writes out anyway.
    static constexpr std::size_t kHeldBytes = std::size_t{1} << 20;

    // Written straight through and not yet handed over: heldBytes_ of a
    // buffer made once, so that holding a row costs one copy and no check
    // of a string's room.
    std::unique_ptr<char[]> held_;
    std::size_t heldBytes_ = 0;
    std::vector<char> room_;  // room() when it is not in what is held
    bool roomHeld_ = false;   // room() is in what is held
    std::uint64_t end_ = 0;  // the bytes written by write(), which the tail follows
    int firstErrno_ = 0;
    bool empty_ = true;
    bool finished_ = false;
    bool holds_ = false;  // whether writes straight through are held now
};

// Whether an output of the run could not be written; the exit status of a
// normal end (0, or 3 when a headless key script ran out) then becomes 1.
class OutputFailures {
public:
    void note() { failed_ = true; }
    bool any() const { return failed_; }
    int exitStatusAfter(int exitStatus) const;

private:
    bool failed_ = false;
};

}  // namespace foodweb
