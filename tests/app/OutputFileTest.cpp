/*
 * Exercises output files against the real file system, reading them back from disk to see what
 * another process would find. An output to an ordinary file is built in a temporary .part file
 * beside the target and takes the target's name at the finish, so the tests look at the target,
 * the temporary file and what is left over. Devices and pipes have no such stage and are written
 * straight through. Whether those writes are held back is one setting shared by all streams, so
 * the tests that switch it on switch it off again before they end.
 */
#include "app/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ScratchDirectory.h"

namespace foodweb {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the caller goes on. What the file held before is cut off.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The temporary files an output left behind in a folder.
std::vector<fs::path> leftOvers(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The extension is only what follows the last dot, so "series.csv.part" matches as well.
        if (entry.path().extension() == ".part") {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Runs the test body in the scratch folder, for the names made in the
// working directory.
class InFolder {
public:
    // The old folder is read in the initializer, before the body changes it. The working directory
    // belongs to the whole process, so while this object lives every relative path, here and in
    // the code under test, starts in the scratch folder.
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    // Declare it after the ScratchDirectory: it is then destroyed first, and the process has left
    // the folder by the time the scratch object goes.
    ~InFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST(OutputPath, PathsThatCannotBeWrittenAreRefusedWithTheirReason) {
    const test::ScratchDirectory scratch;
    const InFolder inScratch(scratch.file(""));
    fs::create_directory("folder");
    writeAll("file", "x");
    writeAll("locked.txt", "keep");
    fs::permissions("locked.txt", fs::perms::owner_read);
    fs::create_directory("closed");
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    fs::permissions("closed", fs::perms::owner_read | fs::perms::owner_exec);
    // A folder sits on the name that the temporary file of taken.png would need.
    fs::create_directory("taken.png.part");
    // Permission bits do not stop root, so the rows that depend on them have no refusal to show
    // there.
    const bool root = ::geteuid() == 0;
    // The longest name the folder takes, less the temporary file's ".part".
    const std::size_t longest = static_cast<std::size_t>(::pathconf(".", _PC_NAME_MAX)) - 5;
    // Where names may have 255 bytes, this one has 250 and fills the limit exactly once ".part" is
    // added; the next one is a byte over.
    const std::string longName(longest, 'n');
    const std::string tooLong(longest + 1, 'n');
    struct Case {
        std::string path;
        std::string reason;  // empty: accepted
        bool skippedAsRoot = false;
    };
    // The length limit is for the last part of the path alone, as the row with "folder/" in front
    // shows. Names that do not exist yet are accepted as long as their folder does and can take a
    // new file.
    const Case cases[] = {
        {longName, ""},
        {tooLong, tooLong + ": the file name is too long (at most " + std::to_string(longest) +
                      " bytes, leaving room for the temporary .part added while it is written)"},
        {"folder/" + tooLong, "folder/" + tooLong + ": the file name is too long (at most " +
                                  std::to_string(longest) +
                                  " bytes, leaving room for the temporary .part added while it is written)"},
        {"taken.png", "taken.png.part is in the way (not a file)"},
        {"", "the file name is empty"},
        {"folder", "folder is a folder"},
        {"folder/", "folder/ is a folder"},
        {"missing/out.png", "the folder missing does not exist"},
        {"file/out.png", "file is not a folder"},
        {"locked.txt", "locked.txt is read-only", true},
        {"closed/out.png", "cannot create files in the folder closed: Permission denied", true},
        {"new.png", ""},
        {"file", ""},
        {"folder/new.png", ""},
        {"/dev/null", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.path + "\"");
        if (c.skippedAsRoot && root) {
            std::cout << "  running as root: \"" << c.path << "\" is writable and not checked\n";
            continue;
        }
        // Fresh for each row, so that an accepted path is also seen to leave the reason empty.
        std::string reason;
        EXPECT_EQ(checkOutputPath(c.path, reason), c.reason.empty());
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_TRUE(fs::is_empty("folder")) << "a check writes nothing";
}

// Names match by the file or place they lead to, not by their text. Neither "new" nor "sub/x"
// exists yet, so there the folder and the last name have to decide. A link is followed in the
// folder part, as with sublink, but not as the last name.
TEST(OutputPath, TwoNamesOfOneFileAreTheSame) {
    const test::ScratchDirectory scratch;
    const InFolder inScratch(scratch.file(""));
    fs::create_directory("sub");
    writeAll("a", "x");
    fs::create_hard_link("a", "hard");
    fs::create_symlink("sub", "sublink");
    fs::create_symlink("a", "link");
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    const Case cases[] = {
        {"a", "a", true},           {"a", "./a", true},           {"a", "sub/../a", true},
        {"a", "hard", true},        {"sub/x", "sublink/x", true}, {"new", "./new", true},
        {"a", "b", false},          {"a", "sub/a", false},
        {"link", "a", false},  // writing the link replaces the link, not the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(namesSameFile(c.first, c.second), c.same);
    }
}

TEST(AtomicWrite, ReplacesTheFileWholeKeepingItsPermissionsAndLeavingNothingElse) {
    const test::ScratchDirectory scratch;
    const fs::path target = scratch.file("out.txt");
    writeAll(target, "old contents");
    // The new contents arrive in a different file that takes over the name, so the old file's mode
    // has to be carried across to it.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, "new", error)) << error;
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(leftOvers(scratch.file("")).empty());
}

TEST(AtomicWrite, ALinkAtTheTargetIsReplacedAndWhatItNamedIsLeftAlone) {
    const test::ScratchDirectory scratch;
    const fs::path elsewhere = scratch.file("elsewhere.png");
    writeAll(elsewhere, "precious");
    fs::create_symlink(elsewhere, scratch.file("link.png"));
    // This link leads to nothing. A write that followed it would create nowhere.png, which is
    // checked below.
    fs::create_symlink(scratch.file("nowhere.png"), scratch.file("dangling.png"));
    std::string error;
    ASSERT_TRUE(writeFileAtomically(scratch.file("link.png"), "shot", error)) << error;
    ASSERT_TRUE(writeFileAtomically(scratch.file("dangling.png"), "shot", error)) << error;
    EXPECT_EQ(readAll(elsewhere), "precious");
    EXPECT_FALSE(fs::exists(scratch.file("nowhere.png")));
    for (const char* name : {"link.png", "dangling.png"}) {
        // symlink_status looks at the name itself; plain status would follow a link that was still
        // there and report the regular file behind it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch.file(name)))) << name;
        EXPECT_EQ(readAll(scratch.file(name)), "shot") << name;
    }
}

// Taking over the name, as is done for ordinary files, would put a regular file where the device
// was if the test ran as root. /dev/full refuses every write for lack of space, so it shows the
// error path without a full disk.
TEST(AtomicWrite, ADeviceIsWrittenThroughAndNeverReplaced) {
    std::string error;
    EXPECT_TRUE(writeFileAtomically("/dev/null", "dropped", error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(writeFileAtomically("/dev/full", "no room", error));
    EXPECT_EQ(error, "/dev/full: No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A file system with no room left: the write fails, says why, and the
// file that was there stays whole.
TEST(AtomicWrite, OnAFullDiskTheOldFileIsKeptWhole) {
    const test::ScratchDirectory scratch;
    const fs::path disk = scratch.file("disk");
    fs::create_directory(disk);
    // Holds 65536 bytes. One file of 40000 fits, but a second one beside it does not, so the
    // replacement runs out of room while the old file is still there.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): the full-disk case is left to /dev/full";
    }
    const fs::path target = disk / "shot.png";
    const std::string old(40000, 'o');
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, old, error)) << error;
    const bool failed = !writeFileAtomically(target, std::string(40000, 'n'), error);
    // Opening works again right after the failed write, so that write has let go of the temporary
    // name. The stream's own failed write is not reported by write(); it comes out at finish().
    std::unique_ptr<OutputStream> stream = OutputStream::open(target, error);
    ASSERT_TRUE(stream);
    stream->write(std::string(40000, 's'));
    std::string streamError;
    const bool streamFailed = !stream->finish(streamError);
    // Gathered while the disk is still mounted, since its files are out of reach after the
    // unmount. The checks wait until then.
    const std::string after = readAll(target);
    const std::vector<fs::path> left = leftOvers(disk);
    ::umount(disk.c_str());

    EXPECT_TRUE(failed);
    EXPECT_EQ(error, target.string() + ": No space left on device");
    EXPECT_TRUE(streamFailed);
    EXPECT_EQ(streamError, target.string() + ": No space left on device");
    // Compared inside EXPECT_TRUE so that a failure prints the size and not 40000 characters.
    EXPECT_TRUE(after == old) << "the old file was not kept whole (" << after.size() << " bytes)";
    EXPECT_TRUE(left.empty());
}

TEST(NumberedFile, TakesTheNextFreeNumberAndNeverFollowsALink) {
    const test::ScratchDirectory scratch;
    const InFolder inScratch(scratch.file(""));
    writeAll("shot-002.png", "taken");
    // A link that leads nowhere: a test for existence that follows links would call this number
    // free, and writing through it would create elsewhere.png.
    fs::create_symlink("elsewhere.png", "shot-003.png");
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        std::string name;
        std::string error;
        ASSERT_TRUE(writeNumberedFile("shot", ".png", "png " + std::to_string(i), name, error)) << error;
        names.push_back(name);
    }
    // The first call takes 001. The second finds 002 used by a file and 003 by the link, and lands
    // on 004, so that file holds "png 1". The third takes 005.
    EXPECT_EQ(names, (std::vector<std::string>{"shot-001.png", "shot-004.png", "shot-005.png"}));
    EXPECT_EQ(readAll("shot-002.png"), "taken");
    EXPECT_FALSE(fs::exists("elsewhere.png"));
    EXPECT_EQ(readAll("shot-004.png"), "png 1");
}

TEST(OutputStream, WritesGoThroughAsTheyComeAndTheTargetChangesOnlyAtTheFinish) {
    const test::ScratchDirectory scratch;
    const fs::path target = scratch.file("keys.txt");
    writeAll(target, "before");
    std::string error;
    std::unique_ptr<OutputStream> stream = OutputStream::open(target, error);
    ASSERT_TRUE(stream) << error;
    stream->write("ab");
    stream->write("c");
    // Looked at while the stream is still open, which is the state a killed process would leave
    // behind.
    const std::vector<fs::path> partial = leftOvers(scratch.file(""));
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(readAll(partial[0]), "abc") << "nothing held back in the process";
    EXPECT_EQ(readAll(target), "before");
    ASSERT_TRUE(stream->finish(error)) << error;
    EXPECT_EQ(readAll(target), "abc");
    EXPECT_TRUE(leftOvers(scratch.file("")).empty());
}

TEST(OutputStream, AStreamThatIsNeverFinishedIsPutInPlaceWhenItGoes) {
    const test::ScratchDirectory scratch;
    const fs::path target = scratch.file("keys.txt");
    std::string error;
    // The returned pointer is a temporary, destroyed at the end of this statement; its destructor
    // does the finish, so the next line already finds the target.
    OutputStream::open(target, error)->write("x");
    EXPECT_EQ(readAll(target), "x");
}

// Covers both ways to open: onto a name that exists, and onto a free number.
TEST(OutputStream, ADiscardedStreamLeavesTheTargetAsItWasAndNothingBeside) {
    const test::ScratchDirectory scratch;
    const InFolder inScratch(scratch.file(""));
    writeAll("keys.txt", "before");
    std::string error;
    std::unique_ptr<OutputStream> replacing = OutputStream::open("keys.txt", error);
    ASSERT_TRUE(replacing) << error;
    std::unique_ptr<OutputStream> numbered = OutputStream::openNumbered("run", ".gif", error);
    ASSERT_TRUE(numbered) << error;
    replacing->write("half a run");
    numbered->write("half a run");
    replacing->discard();
    numbered->discard();
    EXPECT_TRUE(replacing->finish(error)) << "a discarded stream has nothing left to finish";
    // Destroying a stream normally puts its file in place, as the test above shows. After a
    // discard it must not.
    replacing.reset();
    numbered.reset();
    EXPECT_EQ(readAll("keys.txt"), "before");
    EXPECT_FALSE(fs::exists("run-001.gif"));
    // Counting the folder's entries also catches a .part file or a claimed number that stayed
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "only keys.txt is left";
}

// The temporary file has one name, TARGET.part: what a run killed outright
// left there is taken over by the next run with that output, and what a
// running one holds is left to it.
TEST(OutputStream, TheTemporaryFileALiveRunHoldsIsLeftToItAndALeftoverIsStartedAfresh) {
    const test::ScratchDirectory scratch;
    const fs::path target = scratch.file("series.csv");
    const fs::path temporary = scratch.file("series.csv.part");
    writeAll(target, "before");
    // No open stream holds this file, which is what sets it apart from the one the running stream
    // has below.
    writeAll(temporary, "rows of a killed run");
    std::string error;
    std::unique_ptr<OutputStream> running = OutputStream::open(target, error);
    ASSERT_TRUE(running) << error;
    EXPECT_EQ(readAll(temporary), "") << "the leftover is started afresh";
    running->write("rows");

    // The second open comes from the same process, so the hold has to belong to the open stream. A
    // lock owned by the process, such as an fcntl record lock, would let it through.
    EXPECT_FALSE(OutputStream::open(target, error));
    EXPECT_EQ(error, temporary.string() + " is being written by another run");
    // A whole-file write goes through the same temporary name, so it is refused too instead of
    // mixing its bytes with the running stream's.
    EXPECT_FALSE(writeFileAtomically(target, "whole", error));
    EXPECT_EQ(readAll(temporary), "rows") << "the running stream's file is untouched";

    ASSERT_TRUE(running->finish(error)) << error;
    EXPECT_EQ(readAll(target), "rows");
    EXPECT_TRUE(leftOvers(scratch.file("")).empty());
    // The finish gave up both the hold and the temporary name, so the same target can be written
    // again.
    ASSERT_TRUE(writeFileAtomically(target, "whole", error)) << error;
    EXPECT_EQ(readAll(target), "whole");
}

// A tail (a GIF's trailer) ends the file after every write, so the file is
// whole when the process is killed at any point; through a pipe, which
// cannot be gone back over, it comes once at the end.
TEST(OutputStream, ATailEndsTheFileAfterEveryWriteAndAPipeGetsItOnceAtTheEnd) {
    const test::ScratchDirectory scratch;
    const fs::path target = scratch.file("run.gif");
    std::string error;
    std::unique_ptr<OutputStream> file = OutputStream::open(target, error);
    ASSERT_TRUE(file) << error;
    const fs::path temporary = scratch.file("run.gif.part");
    file->write("head");
    // The tail reaches the file at once, without waiting for the next write.
    file->setTail(";;");
    EXPECT_EQ(readAll(temporary), "head;;");
    // The new bytes start where the tail stood and the tail is put after them again: "head;;"
    // becomes "heada;;".
    file->write("a");
    EXPECT_EQ(readAll(temporary), "heada;;");
    file->write("frame");
    // The new tail is one byte shorter than the old one, so the file has to be cut as well;
    // otherwise a second ";" would stay at its end.
    file->setTail(";");
    EXPECT_EQ(readAll(temporary), "headaframe;");
    ASSERT_TRUE(file->finish(error)) << error;
    EXPECT_EQ(readAll(target), "headaframe;");

    const fs::path fifo = scratch.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the stream, because opening a FIFO for writing waits for a reader. O_NONBLOCK
    // lets this side open with no writer there yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::unique_ptr<OutputStream> pipe = OutputStream::open(fifo, error);
    ASSERT_TRUE(pipe) << error;
    pipe->write("head");
    pipe->setTail(";");
    // Had the tail gone out with the first write, the reader would get "head;frame;".
    pipe->write("frame");
    ASSERT_TRUE(pipe->finish(error)) << error;
    char received[32] = {};
    const ssize_t count = ::read(reader, received, sizeof received);
    ::close(reader);
    // A failed read returns -1, which is turned into a length of 0 before it is used as a size.
    EXPECT_EQ(std::string(received, static_cast<std::size_t>(std::max<ssize_t>(count, 0))), "headframe;");
}

// The page's devices: what is written straight through while writes are
// held comes out in one piece at a flush (every stream's), at the finish,
// or when holding stops; files are written as they come all the same.
// Single bytes (writeByte, a key at a time) go in line with the rest.
TEST(OutputStream, HeldWritesThroughAPipeComeOutAtAFlushOrTheFinishAndFilesAsTheyCome) {
    const test::ScratchDirectory scratch;
    const fs::path fifo = scratch.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Takes whatever the pipe has at this moment. With nothing there, read() gives -1 or 0 instead
    // of waiting, and both come back as an empty string.
    const auto received = [reader] {
        char bytes[64] = {};
        const ssize_t count = ::read(reader, bytes, sizeof bytes);
        return std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    };
    std::string error;
    std::unique_ptr<OutputStream> pipe = OutputStream::open(fifo, error);
    ASSERT_TRUE(pipe) << error;
    const fs::path target = scratch.file("keys.txt");
    std::unique_ptr<OutputStream> file = OutputStream::open(target, error);
    ASSERT_TRUE(file) << error;

    // Set for the class, not for one stream: it also covers the stream opened later in this test.
    OutputStream::holdStraightThroughWrites(true);
    pipe->write("1,0,");
    pipe->writeByte('3');
    pipe->write("100\n");
    file->writeByte('s');
    EXPECT_EQ(received(), "");
    // Held bytes count as written for empty(), although the reader has seen none of them.
    EXPECT_FALSE(pipe->empty());
    EXPECT_EQ(readAll(scratch.file("keys.txt.part")), "s");
    // The three pieces "1,0,", "3" and "100\n" arrive joined as one row, in the order they were
    // written.
    OutputStream::flushHeldWrites();
    EXPECT_EQ(received(), "1,0,3100\n");
    pipe->write("1,1,3000\n");
    EXPECT_EQ(received(), "");
    ASSERT_TRUE(pipe->finish(error)) << error;
    EXPECT_EQ(received(), "1,1,3000\n");
    // A byte written after the finish is dropped, not kept for the next flush.
    pipe->writeByte('x');
    OutputStream::flushHeldWrites();
    EXPECT_EQ(received(), "") << "finished";

    std::unique_ptr<OutputStream> again = OutputStream::open(fifo, error);
    ASSERT_TRUE(again) << error;
    again->writeByte('h');
    EXPECT_FALSE(again->empty());
    again->write("eld");
    // Switching the holding off sends what is still held, so nothing is stranded; from here on
    // each write goes out directly.
    OutputStream::holdStraightThroughWrites(false);
    EXPECT_EQ(received(), "held");
    again->write(", then as it comes");
    again->writeByte('!');
    EXPECT_EQ(received(), ", then as it comes!");
    ::close(reader);
}

// A megabyte held is written out before more is held, and a write larger
// than that goes through whole after it: every byte once, in order, handed
// to write() or made in the stream's room (as the CSV's rows are).
TEST(OutputStream, HeldWritesPastAMegabyteComeOutWholeAndInOrder) {
    const test::ScratchDirectory scratch;
    const fs::path target = scratch.file("series.csv");
    // The test keeps this descriptor open for the whole run, since the name in /proc leads to the
    // file only while it is.
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    std::string error;
    // A name in /proc: written straight through, as the page's devices are.
    std::unique_ptr<OutputStream> device = OutputStream::open("/proc/self/fd/" + std::to_string(descriptor), error);
    ASSERT_TRUE(device) << error;
    ASSERT_TRUE(device->isStraightThrough());

    OutputStream::holdStraightThroughWrites(true);
    std::string expected;
    const std::string row = "1,0,3100,3000,375,4,0\n";
    const std::size_t megabyte = std::size_t{1} << 20;
    for (const bool inRoom : {false, true}) {
        SCOPED_TRACE(inRoom ? "made in the room" : "handed to write()");
        const auto write = [&] {
            if (inRoom) {
                // Asks for five bytes more than the row needs and then hands over only the row's
                // length, so the unused room must not show up in the output.
                std::copy(row.begin(), row.end(), device->room(row.size() + 5));
                device->writeRoom(row.size());
            } else {
                device->write(row);
            }
            expected += row;
        };
        // What earlier passes have already sent. In the second pass one row of the first is still
        // held, and expected.size() - written counts it.
        const std::size_t written = fs::file_size(target);
        // Stops when another row with its five spare bytes might not fit. Rows have 22 bytes, so
        // 47662 of them, 1048564 bytes, are held at the end, 12 short of the megabyte.
        while (expected.size() - written + row.size() + 5 <= megabyte) {
            write();
        }
        EXPECT_EQ(fs::file_size(target), written) << "written before a megabyte was held";
        write();  // no room for it: what is held goes first
        // Everything held before has gone out, and only the row that did not fit is held now.
        EXPECT_EQ(fs::file_size(target), expected.size() - row.size());
    }
    const std::string large(megabyte + 7, 'x');  // more than may be held
    device->write(large);
    expected += large;
    device->write(row);
    expected += row;
    // The large block is not held: the waiting row went out first, then the block whole. Only the
    // short row after it still waits, and the finish sends it.
    EXPECT_EQ(fs::file_size(target), expected.size() - row.size());
    ASSERT_TRUE(device->finish(error)) << error;
    OutputStream::holdStraightThroughWrites(false);
    ::close(descriptor);
    // EXPECT_TRUE keeps a failure from printing megabytes of text.
    EXPECT_TRUE(readAll(target) == expected) << "the bytes differ from those written";
}

// A noted failure turns 0 and 3 into 1. The other statuses in the table come back unchanged, so a
// failed output does not hide why the run ended. Without a failure each status passes through as
// it is.
TEST(OutputFailures, TurnOnlyANormalEndOrTheScriptsEndIntoAFailure) {
    OutputFailures none;
    OutputFailures one;
    // Noted once and then asked about every row: asking does not use the failure up.
    one.note();
    struct Case {
        int status;
        int withoutFailure;
        int withFailure;
    };
    const Case cases[] = {{0, 0, 1}, {3, 3, 1}, {1, 1, 1}, {2, 2, 2}, {130, 130, 130}, {143, 143, 143}};
    for (const Case& c : cases) {
        EXPECT_EQ(none.exitStatusAfter(c.status), c.withoutFailure) << c.status;
        EXPECT_EQ(one.exitStatusAfter(c.status), c.withFailure) << c.status;
    }
}

}  // namespace
}  // namespace foodweb
