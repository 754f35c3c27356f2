// Every input ends in one of the loader's defined outcomes: a file cut
// short at every byte, the committed corpus and fuzzer finds (compared with
// the literal reading of the rules as well), and the third-party corpus of
// real, broken and fuzzer-found GIF files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "GifBytes.h"
#include "gif/GifEncoder.h"
#include "GifTestSupport.h"
#include "LoaderMutations.h"
#include "ReferenceLoader.h"
#include "console/StandardPalette.h"

namespace foodweb::giftest {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kRefusalLines = {
    "Not a GIF87a file.\n",
    "Bad screen descriptor.\n",
    "Unknown extension type.\n",
    "Can't handle local colormaps.\n",
};

// The outcomes the loader defines for any file, "" when this is one.
std::string undefinedOutcome(const LoadResult& result) {
    if (result.end == kReturned || result.end == failure(FailureNumber::IllegalFunctionCall) ||
        result.end == failure(FailureNumber::Overflow)) {
        return "";
    }
    if (result.end == kRefused && kRefusalLines.count(result.text) == 1) {
        return "";
    }
    return result.end + " after \"" + result.text + "\"";
}

TEST(GifRobustness, AFileCutShortAtEveryByteEndsInADefinedOutcome) {
    gifencoder::GifPicture picture;
    picture.width = 23;
    picture.height = 11;
    picture.minCodeSize = 4;
    picture.interlaced = true;
    picture.left = 3;
    picture.top = 2;
    for (int i = 0; i < picture.width * picture.height; ++i) {
        picture.pixels.push_back(static_cast<std::uint8_t>((i / 5 + i % 3) % 16));
    }
    for (int i = 0; i < 16 * 3; ++i) {
        picture.globalColourMap.push_back(static_cast<std::uint8_t>(i * 5));
    }
    Bytes file = gifencoder::encodeGif(picture);
    // An extension block between the colour map and the image.
    const std::size_t imageStart = 13 + picture.globalColourMap.size();
    const Bytes extension = {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x02, 'd', 'e', 0x00};
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(imageStart), extension.begin(), extension.end());
    const std::size_t descriptorStart = imageStart + extension.size();
    const std::size_t dataEnd = file.size() - 2;  // before the block terminator and the trailer

    for (std::size_t length = 0; length <= file.size(); ++length) {
        const LoadResult result = loadBytes(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        if (length < 6) {
            EXPECT_EQ(result.text, "Not a GIF87a file.\n") << length;
        } else if (length <= descriptorStart) {
            EXPECT_EQ(result.text, "Unknown extension type.\n") << length;
        } else if (length < dataEnd - 1) {
            EXPECT_EQ(result.end, failure(FailureNumber::IllegalFunctionCall)) << length;
        } else if (length >= dataEnd) {
            EXPECT_EQ(result.end, kReturned) << length;
        }
        EXPECT_EQ(undefinedOutcome(result), "") << length;
    }
}

// Decoding that stops early leaves the background wherever the image did
// not reach, and nothing of what the screen held before: a picture cut
// short gives the same screen over another picture as over a fresh one.
// Drawn in bands and blocks, so that long strings run over row ends.
TEST(GifRobustness, APictureCutShortHidesWhatTheScreenHeldBefore) {
    struct Case {
        int left, top, width, height;
        bool interlaced;
    };
    const Case cases[] = {
        {0, 0, 320, 200, false},   // the whole screen, in screen order
        {0, -3, 320, 150, false},  // from above the screen, ending above its foot
        {0, 0, 320, 200, true},
        {10, 5, 300, 190, false},
    };
    gifencoder::GifPicture earlier;
    earlier.width = kScreenWidth;
    earlier.height = kScreenHeight;
    earlier.background = 200;
    for (int i = 0; i < kScreenBytes; ++i) {
        earlier.pixels.push_back(static_cast<std::uint8_t>(i * 7 % 251));
    }
    const ScratchDir dir;
    const std::string earlierName = dir.write("earlier.gif", gifencoder::encodeGif(earlier));
    for (const Case& c : cases) {
        gifencoder::GifPicture picture;
        picture.left = c.left;
        picture.top = c.top;
        picture.width = c.width;
        picture.height = c.height;
        picture.interlaced = c.interlaced;
        picture.background = 5;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                picture.pixels.push_back(static_cast<std::uint8_t>(x / 37 + y / 23 * 3 + (x * y % 97 == 0 ? 50 : 0)));
            }
        }
        const Bytes file = gifencoder::encodeGif(picture);
        // From inside the first rows to the last byte.
        for (std::size_t length = 800; length < file.size(); length += 13) {
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
            const LoadResult fresh = loadBytes(cut);
            testing::FakeHost host;
            Console console(host);
            std::string name = earlierName;
            loadGifImage(console, name);
            name = dir.write("cut.gif", cut);
            try {
                loadGifImage(console, name);
            } catch (const RuntimeFailure&) {
                // data cut short: "Illegal function call", as in the fresh load
            }
            ASSERT_TRUE(console.screenMemory() == fresh.screen) << c.left << "," << c.top << " cut at " << length;
        }
    }
}

// After a load the Console knows the screen to hold the background outside
// what the raster may have reached, and the next load's fill stores only
// there. Wherever a picture reaches (past any edge, round the 16-bit wrap
// of its columns or rows, on below its own foot, or cut short), the next
// picture on the same background shows nothing of it.
TEST(GifRobustness, NothingOfAPictureShowsThroughTheNextOnesBackground) {
    struct Case {
        const char* what;
        int left, top, width, height;
        bool interlaced;
        std::size_t cutTo = 0;  // bytes of the file kept, 0 for all
        int pixelCount = 0;     // the image's data: so many pixels, 0 for more than any image holds
    };
    const Case cases[] = {
        {"inside the screen, going on below its foot", 144, 84, 32, 32, false},
        {"interlaced, going on below its foot", 20, 30, 36, 28, true},
        {"off the left and top edges", -20, -10, 60, 40, false},
        {"off the right edge", 300, 10, 50, 20, false},
        {"columns from the right part round to the left edge", 300, 10, -250, 20, false},
        {"columns from beyond the right edge round to the left part", 400, 10, -350, 20, false},
        {"columns from off the left edge round to off it again", -100, 10, -50, 20, false},
        {"rows of all 65536 columns", 10, 50, 0, 3, false},
        {"rows wrapping round from the last one", 5, 32767, 2, 10, false},
        {"interlaced rows wrapping round", 5, 32760, 3, 2, true},
        {"cut short", 144, 84, 32, 32, false, 300},
        {"interlaced, cut short in its passes", 20, 30, 36, 80, true, 150},
        // Their last rows, 112 and 56, begin bands of screen cells.
        {"ending at its own foot", 144, 81, 32, 32, false, 0, 32 * 32},
        {"interlaced, ending at its own foot", 20, 29, 36, 28, true, 0, 36 * 28},
    };
    constexpr std::uint8_t kBackground = 7;
    // More pixels than any of the images holds, in runs, so that long
    // strings are written too.
    Bytes pixels;
    for (int i = 0; i < 70000; ++i) {
        pixels.push_back(static_cast<std::uint8_t>((i / 3 + i / 17) % 3 + 1));
    }

    const Bytes next = fivePixelFile();  // background 7 too
    const LoadResult nextAlone = loadBytes(next);
    const ScratchDir dir;
    for (const Case& c : cases) {
        const std::span<const std::uint8_t> imagePixels(
            pixels.data(), c.pixelCount > 0 ? static_cast<std::size_t>(c.pixelCount) : pixels.size());
        Bytes file = join({kSignature87a, screenDescriptor(0x00, kBackground),
                           imageDescriptor(c.left, c.top, c.width, c.height, c.interlaced ? 0x40 : 0x00), {2},
                           gifencoder::toSubBlocks(gifencoder::compressLzw(imagePixels, 2)), kTrailer});
        if (c.cutTo != 0) {
            file.resize(c.cutTo);
        }
        const LoadResult alone = loadBytes(file);
        ASSERT_NE(std::count(alone.screen.begin(), alone.screen.end(), kBackground), kScreenBytes)
            << c.what << ": the picture draws nothing on the screen";

        testing::FakeHost host;
        Console console(host);
        std::string name = dir.write("first.gif", file);
        try {
            loadGifImage(console, name);
        } catch (const RuntimeFailure&) {
            // data cut short: "Illegal function call"
        }
        name = dir.write("next.gif", next);
        loadGifImage(console, name);
        EXPECT_TRUE(std::as_const(console).screenMemory() == nextAlone.screen) << c.what;
    }
}

// How the reference reading of the rules ends, in LoadResult's words.
std::string referenceEnd(const fuzzing::ReferenceOutcome& outcome) {
    switch (outcome.kind) {
        case fuzzing::ReferenceOutcome::Kind::Returned:
            return kReturned;
        case fuzzing::ReferenceOutcome::Kind::Refused:
            return kRefused;
        case fuzzing::ReferenceOutcome::Kind::RuntimeFailure:
            return "failure " + std::to_string(outcome.failureNumber);
    }
    return "";
}

// The loader fuzzer's own mutations give what they promise: data lifted to
// a larger minimum code size shows the same picture in literal codes above
// 255, and rows set to wrap are drawn after their x wrapped; the loader
// shows what the reference does for both.
TEST(GifRobustness, TheFuzzersMutationsReachWideLiteralsAndWrappedRows) {
    std::minstd_rand random(5);
    for (const int minCodeSize : {2, 5, 8}) {
        for (const int clearEvery : {0, 50}) {
            gifencoder::GifPicture picture;
            picture.width = minCodeSize == 8 ? 320 : 40;
            picture.height = minCodeSize == 8 ? 60 : 30;
            picture.left = 10 * minCodeSize;
            picture.top = 4;
            picture.minCodeSize = minCodeSize;
            picture.clearEvery = clearEvery;
            for (int i = 0; i < picture.width * picture.height; ++i) {
                picture.pixels.push_back(static_cast<std::uint8_t>(random() % 3 == 0 ? random() : i / 7));
                picture.pixels.back() = static_cast<std::uint8_t>(picture.pixels.back() % (1u << minCodeSize));
            }
            const Bytes file = gifencoder::encodeGif(picture);
            const fuzzing::ReferenceOutcome original = fuzzing::referenceLoad(file, standardPalette());
            const std::string what = "minCodeSize " + std::to_string(minCodeSize) + " clear every " + std::to_string(clearEvery);
            for (const int toMinCodeSize : {9, 10, 11}) {
                const std::optional<Bytes> lifted = fuzzing::liftedToMinCodeSize(file, toMinCodeSize, random);
                ASSERT_TRUE(lifted.has_value()) << what;
                const fuzzing::ReferenceOutcome expected = fuzzing::referenceLoad(*lifted, standardPalette());
                EXPECT_TRUE(expected.literalAbove255) << what << " to " << toMinCodeSize;
                // The whole picture when the wider table never fills first.
                if (minCodeSize != 8) {
                    EXPECT_TRUE(expected.screen == original.screen) << what << " to " << toMinCodeSize;
                }
                const LoadResult result = loadBytes(*lifted);
                EXPECT_EQ(result.end, referenceEnd(expected)) << what << " to " << toMinCodeSize;
                EXPECT_TRUE(result.screen == expected.screen) << what << " to " << toMinCodeSize;
            }
        }
    }
    // A row that wraps is at least 65217 pixels long: a picture of more.
    gifencoder::GifPicture picture;
    picture.width = 320;
    picture.height = 230;
    picture.minCodeSize = 3;
    for (int i = 0; i < picture.width * picture.height; ++i) {
        picture.pixels.push_back(static_cast<std::uint8_t>(random() % 5 == 0 ? random() % 8 : i / 9 % 8));
    }
    const Bytes file = gifencoder::encodeGif(picture);
    for (int i = 0; i < 4; ++i) {
        const std::optional<Bytes> wrapped = fuzzing::withWrappedRows(file, random);
        ASSERT_TRUE(wrapped.has_value());
        const fuzzing::ReferenceOutcome expected = fuzzing::referenceLoad(*wrapped, standardPalette());
        EXPECT_TRUE(expected.wrappedRowDrawn) << i;
        const LoadResult result = loadBytes(*wrapped);
        EXPECT_EQ(result.end, referenceEnd(expected)) << i;
        EXPECT_TRUE(result.screen == expected.screen) << i;
    }
}

// Expects of the load of `bytes` what the literal reading of the rules
// gives: the same end, line, display mode, palette and screen.
void expectAsTheRulesSay(const LoadResult& result, const Bytes& bytes, const std::string& name) {
    const fuzzing::ReferenceOutcome expected = fuzzing::referenceLoad(bytes, standardPalette());
    EXPECT_EQ(result.end, referenceEnd(expected)) << name;
    if (expected.kind == fuzzing::ReferenceOutcome::Kind::Refused) {
        EXPECT_EQ(result.text, expected.refusalLine + "\n") << name;
    } else {
        EXPECT_EQ(result.text, "") << name;
    }
    EXPECT_EQ(result.graphicsMode, expected.graphicsMode) << name;
    EXPECT_TRUE(result.palette == expected.palette) << name;
    EXPECT_TRUE(result.screen == expected.screen) << name;
}

// The committed inputs, which need nothing outside the project: the
// robustness corpus made by our own tools and the fuzzer's minimised
// corpus grown from them (tests/gif/corpus), and every input a fuzzer
// found to crash or to differ, minimised (fuzz/regressions). Each is loaded
// as the loader fuzzer loads it and must give what the literal reading of
// the rules gives: the same end, line, display mode, palette and screen.
TEST(GifRobustness, CommittedInputsLoadAsTheRulesSay) {
    std::vector<fs::path> files;
    for (const char* folder : {"tests/gif/corpus", "fuzz/regressions"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(FOODWEB_SOURCE_DIR) / folder)) {
            if (entry.is_regular_file() && entry.path().filename() != "README.md") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    const ScratchDir dir;
    for (const fs::path& file : files) {
        const Bytes bytes = readFileBytes(file);
        expectAsTheRulesSay(loadNamed(dir.write("input.gif", bytes)), bytes,
                            file.lexically_relative(FOODWEB_SOURCE_DIR).string());
    }
}

// Every file of the third-party corpus, when it is there, ends in a
// defined outcome and loads as the rules say: files of other encoders
// (some with no clear code first, some cut short) against the same
// literal reading of the rules as the committed inputs.
TEST(GifRobustness, EveryCorpusFileEndsInADefinedOutcome) {
    const fs::path corpus = fs::path(FOODWEB_SHARED_DIR) / "gif-corpus";
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << corpus << " is ABSENT: the third-party corpus was not checked "
                        "(configure with -DFOODWEB_SHARED_DIR=FOLDER to check it)";
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.is_regular_file() && entry.path().filename() != "README.md") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    // Loaded from a copy: the loader would create a file beside a name
    // without a dot, and must never touch the shared folder.
    const ScratchDir dir;
    int returned = 0;
    for (const fs::path& file : files) {
        const Bytes bytes = readFileBytes(file);
        const LoadResult result = loadNamed(dir.write("corpus.gif", bytes));
        EXPECT_EQ(undefinedOutcome(result), "") << file;
        returned += result.end == kReturned ? 1 : 0;
        expectAsTheRulesSay(result, bytes, file.lexically_relative(corpus).string());
    }
    EXPECT_GT(returned, 0);
}

}  // namespace
}  // namespace foodweb::giftest
