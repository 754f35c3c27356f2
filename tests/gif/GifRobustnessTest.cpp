// Every input ends in one of the loader's defined outcomes: a file cut
// short at every byte, and the third-party corpus of real, broken and
// fuzzer-found GIF files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "GifBytes.h"
#include "GifEncoder.h"
#include "GifTestSupport.h"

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

TEST(GifRobustness, AFileCutShortAtEveryByteEndsAsSpecified) {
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

TEST(GifRobustness, EveryCorpusFileEndsAsSpecified) {
    const fs::path corpus = fs::path(FOODWEB_SHARED_DIR) / "gif-corpus";
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no GIF corpus at " << corpus;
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
        std::ifstream in(file, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const LoadResult result = loadNamed(dir.write("corpus.gif", bytes));
        EXPECT_EQ(undefinedOutcome(result), "") << file;
        returned += result.end == kReturned ? 1 : 0;
    }
    EXPECT_GT(returned, 0);
}

}  // namespace
}  // namespace foodweb::giftest
