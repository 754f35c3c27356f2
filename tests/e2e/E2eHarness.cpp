/*
 * Starts a program as a child process in a temporary folder, gathers its output, and reads back or
 * compares the pictures and text it leaves. A ProgramRun owns the folder, and its run methods lead
 * to runProgram, which forks, redirects the standard streams and hands the pipes' read ends to
 * collect. textDump and screenshot read files that runKeys asks the program to write, so they must
 * follow it on the same object. The PNG functions share IndexedImage, whose pixels stay palette
 * indexes throughout. Most problems are reported as failures of the current test.
 */
#include "E2eHarness.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace foodweb::e2e {

namespace {

namespace fs = std::filesystem;

using FileCloser = int (*)(std::FILE*);

// A failed open gives an empty pointer, which the callers test; the closer does not run on null.
std::unique_ptr<std::FILE, FileCloser> openFile(const fs::path& path, const char* mode) {
    return {std::fopen(path.c_str(), mode), &std::fclose};
}

// Reads both pipes until they close, and waits for the child; kills it when
// the deadline passes first.
RunResult collect(pid_t child, int outFd, int errFd, std::chrono::seconds timeout) {
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Both pipes are watched together because a child that fills one pipe blocks until it is
    // drained, which would deadlock a reader waiting on the other.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.standardOutput, &result.standardError};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            // The break leads on to wait4 below, so the killed child is still reaped, and its
            // status comes out as -1.
            kill(child, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well as POLLIN: a pipe whose writer has gone may report just the
            // hang-up, and read must still be called to see the end of file.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[4096];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    // poll skips negative descriptors, so a finished pipe stays in the array
                    // without waking the loop again, and the cleanup below does not close it
                    // twice.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int status = 0;
    // wait4 gives the usage of this child, where getrusage would give the largest value over every
    // child waited for so far.
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakMemoryKilobytes = usage.ru_maxrss;
    return result;
}

}  // namespace

std::vector<Rgb8> screenshotColoursOfGif(const fs::path& gif) {
    std::ifstream in(gif, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t kFlagsAt = 10;
    constexpr std::size_t kMapAt = 13;
    std::vector<Rgb8> colours;
    // The flags byte is the eleventh, so a file of 10 bytes or fewer has none; its top bit says
    // whether a global map follows.
    if (bytes.size() <= kFlagsAt || (bytes[kFlagsAt] & 0x80) == 0) {
        return colours;
    }
    // The low three bits give the size: 0 means 2 entries, 7 means 256.
    const std::size_t count = std::size_t{2} << (bytes[kFlagsAt] & 0x07);
    auto expand = [](char byte) {
        // The cast to unsigned char keeps bytes above 127 from dividing as negative numbers. For
        // example 255 becomes 63 and then 252 | 3 = 255, while 128 becomes 32 and then 128 | 2 =
        // 130.
        const auto value6 = static_cast<std::uint8_t>(static_cast<unsigned char>(byte) / 4);
        return static_cast<std::uint8_t>((value6 << 2) | (value6 >> 4));
    };
    // The second condition asks for the entry's last byte, so a map cut short gives its complete
    // entries and no partial one.
    for (std::size_t i = 0; i < count && kMapAt + 3 * i + 2 < bytes.size(); ++i) {
        const std::size_t at = kMapAt + 3 * i;
        colours.push_back({expand(bytes[at]), expand(bytes[at + 1]), expand(bytes[at + 2])});
    }
    return colours;
}

// Letters rather than blanks: a key the title screens failed to take would
// reach the menu's number entry and be refused there.
std::string afterTitleScreens(const std::string& keys) { return "tt" + keys; }

// A stream that did not open yields no characters, so a missing file and an empty one look the
// same to the caller.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path repositoryBackGif() { return fs::path(FOODWEB_SOURCE_DIR) / "assets" / "back.gif"; }

ProgramRun::ProgramRun() {
    std::string pattern = (fs::temp_directory_path() / "foodweb-e2e-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the pattern is a modifiable string
    // and is stored after the call.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary directory";
    }
    directory_ = pattern;
}

ProgramRun::~ProgramRun() {
    std::error_code ignored;
    // Give back permissions a test took away, so that the tree can go.
    for (const auto& entry : fs::recursive_directory_iterator(directory_, ignored)) {
        // This happens before the iterator moves on and enters the entry, so a closed subfolder is
        // readable by the time it is descended into.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(directory_, ignored);
}

bool ProgramRun::copyBackGif() {
    if (!fs::exists(repositoryBackGif())) {
        return false;
    }
    // Without overwrite_existing a second copy into the same folder would throw.
    fs::copy_file(repositoryBackGif(), file("back.gif"), fs::copy_options::overwrite_existing);
    return true;
}

bool ProgramRun::usePicture(const std::string& bytes) {
    // Empty bytes select the repository's picture, so a picture of zero length has to be written
    // with writeFile instead.
    if (bytes.empty()) {
        return copyBackGif();
    }
    writeFile("back.gif", bytes);
    return true;
}

void ProgramRun::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
}

RunResult ProgramRun::run(const std::vector<std::string>& arguments, std::chrono::seconds timeout) const {
    return runProgram(FOODWEB_BINARY, arguments, timeout);
}

RunResult ProgramRun::runProgram(const fs::path& program, const std::vector<std::string>& arguments,
                                 std::chrono::seconds timeout) const {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec matters because tests start programs from several threads: a child forked
    // elsewhere would otherwise keep a copy of the write end, and this run's pipe would not reach
    // its end until that child finished. dup2 clears the flag on the child's own descriptors 1 and
    // 2.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make pipes";
        return {};
    }
    // The argument list is built before the fork, since allocating memory in the child is not
    // allowed there. argv points into these strings, so they must not change or go before execv.
    std::vector<std::string> argvStrings{program.string()};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStrings) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec.
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0 ||
            chdir(directory_.c_str()) != 0) {
            // _exit skips the exit handlers and stream buffers copied from the test process. A
            // failed setup and a failed execv both show up as status 127.
            _exit(127);
        }
        // The folder has already changed, so a relative program path would be looked up from the
        // working directory of the run.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its write ends, or the pipes would never report their end and collect
    // would wait until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        ADD_FAILURE() << "cannot start " << program;
        return {};
    }
    return collect(child, outPipe[0], errPipe[0], timeout);
}

// folder_ is declared before path_ in the class, so the folder exists when the path is formed from
// it.
LoneProgram::LoneProgram() : path_(folder_.file("foodweb")) { fs::copy_file(FOODWEB_BINARY, path_); }

RunResult ProgramRun::runKeys(const std::string& keyScript, std::chrono::seconds timeout) const {
    writeFile("keys.txt", keyScript);
    // The names are relative because the child runs inside directory_; textDump and screenshot
    // look for these same two output names.
    return run({"--headless", "--keys-file", "keys.txt", "--text-dump", "dump.txt", "--screenshot", "shot.png"},
               timeout);
}

std::vector<std::string> ProgramRun::textDump() const {
    std::ifstream in(file("dump.txt"));
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) {
        rows.push_back(row);
    }
    EXPECT_EQ(rows.size(), 25u) << "text dump rows";
    // The check above does not stop the test, so the rows are padded with blanks or cut to 25 and
    // callers can index them regardless.
    rows.resize(25, std::string(40, ' '));
    return rows;
}

IndexedImage ProgramRun::screenshot() const { return readIndexedPng(file("shot.png")); }

IndexedImage readIndexedPng(const fs::path& path) {
    IndexedImage image;
    // Read through the full interface: the simplified one expands palettes.
    auto file = openFile(path, "rb");
    if (!file) {
        ADD_FAILURE() << "cannot open " << path;
        return image;
    }
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reader);
    // libpng reports an error by jumping back here, so a failure in a later libpng call ends in
    // this branch.
    if (setjmp(png_jmpbuf(reader))) {
        png_destroy_read_struct(&reader, &info, nullptr);
        ADD_FAILURE() << "cannot decode " << path;
        return {};
    }
    png_init_io(reader, file.get());
    png_read_info(reader, info);
    // One byte per pixel is what makes a row exactly width bytes long, as the buffer below
    // assumes.
    if (png_get_color_type(reader, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(reader, info) != 8) {
        png_destroy_read_struct(&reader, &info, nullptr);
        ADD_FAILURE() << path << " is not an 8-bit indexed PNG";
        return {};
    }
    image.width = static_cast<int>(png_get_image_width(reader, info));
    image.height = static_cast<int>(png_get_image_height(reader, info));
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(reader, info, &entries, &count);
    for (int i = 0; i < count; ++i) {
        // The entries belong to info, so they are copied out before it is destroyed.
        image.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
    }
    // The buffer gets its full size before row pointers into it are taken, because a later resize
    // could move it.
    image.indexes.resize(static_cast<std::size_t>(image.width * image.height));
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height; ++y) {
        rows.push_back(&image.indexes[static_cast<std::size_t>(y * image.width)]);
    }
    png_read_image(reader, rows.data());
    png_destroy_read_struct(&reader, &info, nullptr);
    return image;
}

void writeIndexedPng(const fs::path& path, const IndexedImage& image) {
    auto file = openFile(path, "wb");
    if (!file) {
        ADD_FAILURE() << "cannot write " << path;
        return;
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        ADD_FAILURE() << "cannot encode " << path;
        return;
    }
    png_init_io(writer, file.get());
    png_set_IHDR(writer, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (const Rgb8& colour : image.palette) {
        entries.push_back({colour.red, colour.green, colour.blue});
    }
    png_set_PLTE(writer, info, entries.data(), static_cast<int>(entries.size()));
    png_write_info(writer, info);
    for (int y = 0; y < image.height; ++y) {
        // Writing row by row suffices because the header declares no interlacing.
        png_write_row(writer, &image.indexes[static_cast<std::size_t>(y * image.width)]);
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
}

void expectMatchesGolden(const IndexedImage& actual, const fs::path& golden) {
    // A golden file that cannot be read fails the test and gives a 0 by 0 image, so a real
    // screenshot then differs in size and is saved below.
    const IndexedImage expected = readIndexedPng(golden);
    std::ostringstream difference;
    // Sizes are compared first so that the pixel loop can use the same coordinates in both images.
    if (actual.width != expected.width || actual.height != expected.height) {
        difference << "size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
                   << expected.height;
    } else if (actual.palette != expected.palette) {
        difference << "palette differs";
    } else {
        // The break below leaves just the inner loop; the test for an empty difference ends the
        // outer one, so a single pixel is reported.
        for (int y = 0; y < actual.height && difference.str().empty(); ++y) {
            for (int x = 0; x < actual.width; ++x) {
                if (actual.at(x, y) != expected.at(x, y)) {
                    difference << "pixel (" << x << ", " << y << ") is " << int{actual.at(x, y)} << ", expected "
                               << int{expected.at(x, y)};
                    break;
                }
            }
        }
    }
    if (!difference.str().empty()) {
        fs::path actualPath = golden;
        // For a golden menu.png this gives menu-ACTUAL.png in the same folder.
        actualPath.replace_filename(golden.stem().string() + "-ACTUAL.png");
        writeIndexedPng(actualPath, actual);
        ADD_FAILURE() << golden << ": " << difference.str() << "; actual image saved as " << actualPath;
    }
}

}  // namespace foodweb::e2e
