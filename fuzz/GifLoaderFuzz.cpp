// Fuzzes the whole picture loader on arbitrary file contents. Each input is
// written to a picture file in a private scratch folder and loaded on a
// fresh Console, exactly as the program loads back.gif. Every load must end
// in one of the defined outcomes (a normal return, one of the four refusal
// lines followed by the end with status 1, or the run-time failures
// "Illegal function call" and "Overflow"), and must leave the same screen,
// palette and display mode as the reference reading of the rules. A second
// picture on the same background then loaded on the same Console must
// show nothing of the first: the Console takes the screen to hold the
// background outside what a load said it may draw on.
//
// Out-of-bounds accesses to the screen, the tables and the output stack
// are caught by the sanitizers and by the library's checked indexing
// (_GLIBCXX_ASSERTIONS); a wrong pixel anywhere by the comparison.
//
// Besides libFuzzer's byte mutations, one mutation in eight is one of the
// picture's own (LoaderMutations.h): its data lifted to a minimum code size
// of 9 to 11 with literal codes above 255, its rows made to wrap round the
// 16-bit x, or its minimum code size byte alone set to 9-11. At exit the
// target tells how many inputs reached such pictures ("loader reach:").

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>

#include "LoaderMutations.h"
#include "ReferenceLoader.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "console/RuntimeFailure.h"
#include "console/StandardPalette.h"
#include "gif/GifLoader.h"
#include "support/FakeHost.h"

namespace {

using foodweb::fuzzing::ReferenceOutcome;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "loader fuzz: %s\n", what);
    std::abort();
}

// A scratch folder of this process (on a memory file system when there is
// one) for the picture files.
const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : P_tmpdir;
        std::string made = std::string(base) + "/foodweb-loader-fuzz-XXXXXX";
        if (::mkdtemp(made.data()) == nullptr) {
            fail("cannot make a scratch folder");
        }
        static const std::string madeFolder = made;
        std::atexit([] { std::filesystem::remove_all(madeFolder); });
        return made;
    }();
    return folder;
}

// The file every input goes through, and the one of the picture after it.
const std::string& pictureFileName() {
    static const std::string name = scratchFolder() + "/picture.gif";
    return name;
}
const std::string& nextPictureFileName() {
    static const std::string name = scratchFolder() + "/next.gif";
    return name;
}

void writePictureFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        fail("cannot write the picture file");
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(descriptor, data + done, size - done);
        if (wrote <= 0) {
            fail("cannot write the picture file");
        }
        done += static_cast<std::size_t>(wrote);
    }
    ::close(descriptor);
}

// One memcmp rather than an element loop, which the fuzzer's comparison
// tracing would slow down to a crawl.
template <typename Table>
bool sameBytes(const Table& actual, const Table& expected) {
    return std::memcmp(actual.data(), expected.data(), sizeof(Table)) == 0;
}

// A picture of one pixel, `pixel`, in the top left corner of a field of
// `background`, without a colour map. Its data: minimum code size 8, then
// the 9-bit codes clear (256), the pixel and end (257), packed least
// significant bit first into one sub-block of 4 bytes.
std::array<std::uint8_t, 34> onePixelPicture(std::uint8_t background, std::uint8_t pixel) {
    const std::uint32_t codes = 256u | std::uint32_t{pixel} << 9 | 257u << 18;
    return {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x00, background, 0,  // header, screen descriptor
            0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00,                             // image at 0,0, 1 by 1
            8, 4, static_cast<std::uint8_t>(codes), static_cast<std::uint8_t>(codes >> 8),
            static_cast<std::uint8_t>(codes >> 16), static_cast<std::uint8_t>(codes >> 24), 0,  // data
            0x3B};
}

// How many inputs reached the pictures byte mutations hardly make, told at
// exit (on the worker's log, which fuzz/run-fuzzers adds up).
struct Reach {
    long inputs = 0;
    long literalsAbove255 = 0;
    long wrappedRows = 0;
    ~Reach() {
        std::fprintf(stderr, "loader reach: %ld inputs, %ld drew a literal code above 255, %ld drew a row whose x wrapped\n",
                     inputs, literalsAbove255, wrappedRows);
    }
};
Reach reach;

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::minstd_rand random(seed);
    const unsigned choice = random() % 8;
    if (choice < 3) {
        const foodweb::fuzzing::FileBytes file(data, data + size);
        std::optional<foodweb::fuzzing::FileBytes> mutated;
        if (choice == 0) {
            mutated = foodweb::fuzzing::liftedToMinCodeSize(file, 9 + static_cast<int>(random() % 3), random);
        } else if (choice == 1) {
            mutated = foodweb::fuzzing::withWrappedRows(file, random);
        } else if (const auto descriptor = foodweb::fuzzing::imageDescriptorAt(file)) {
            mutated = file;
            (*mutated)[*descriptor + 10] = static_cast<std::uint8_t>(9 + random() % 3);
        }
        if (mutated && mutated->size() <= maxSize) {
            std::memcpy(data, mutated->data(), mutated->size());
            return mutated->size();
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writePictureFile(pictureFileName(), data, size);

    foodweb::testing::FakeHost host;
    foodweb::Console console(host);
    std::string name = pictureFileName();

    ReferenceOutcome::Kind kind = ReferenceOutcome::Kind::Returned;
    int failureNumber = 0;
    try {
        foodweb::loadGifImage(console, name);
    } catch (const foodweb::ProgramEnd& end) {
        if (end.exitStatus != foodweb::kExitFailure) {
            fail("the program ended with a status other than 1");
        }
        kind = ReferenceOutcome::Kind::Refused;
    } catch (const foodweb::RuntimeFailure& failure) {
        kind = ReferenceOutcome::Kind::RuntimeFailure;
        failureNumber = failure.number();
    }

    const ReferenceOutcome expected =
        foodweb::fuzzing::referenceLoad(std::span<const std::uint8_t>(data, size), foodweb::standardPalette());
    ++reach.inputs;
    reach.literalsAbove255 += expected.literalAbove255 ? 1 : 0;
    reach.wrappedRows += expected.wrappedRowDrawn ? 1 : 0;
    if (kind != expected.kind) {
        fail("the load ended differently from the reference");
    }
    if (kind == ReferenceOutcome::Kind::Refused && host.textOutput != expected.refusalLine + "\n") {
        fail("the refusal printed something other than its one line");
    }
    if (kind != ReferenceOutcome::Kind::Refused && !host.textOutput.empty()) {
        fail("the load printed text");
    }
    if (kind == ReferenceOutcome::Kind::RuntimeFailure && failureNumber != expected.failureNumber) {
        fail("the run-time failure differs from the reference");
    }
    if (console.inGraphicsMode() != expected.graphicsMode) {
        fail("the display mode differs from the reference");
    }
    if (!sameBytes(console.palette(), expected.palette)) {
        fail("the palette differs from the reference");
    }
    if (!sameBytes(std::as_const(console).screenMemory(), expected.screen)) {
        fail("the screen differs from the reference");
    }

    // The background the input's fill would have given, if it got so far.
    const std::uint8_t background = size > 11 ? data[11] : 0;
    const std::uint8_t pixel = background ^ 1;
    const std::array<std::uint8_t, 34> next = onePixelPicture(background, pixel);
    writePictureFile(nextPictureFileName(), next.data(), next.size());
    name = nextPictureFileName();
    foodweb::loadGifImage(console, name);
    foodweb::ScreenMemory nextExpected;
    nextExpected.fill(background);
    nextExpected[0] = pixel;
    if (!sameBytes(std::as_const(console).screenMemory(), nextExpected)) {
        fail("a picture loaded next shows something of the input's");
    }
    return 0;
}
