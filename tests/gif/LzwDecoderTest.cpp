// The LZW decoder through the loader: codes packed by hand for the cases
// the compressor never writes, whole images from our encoder for the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "GifBytes.h"
#include "gif/GifEncoder.h"
#include "gif/LzwDecoder.h"
#include "GifTestSupport.h"
#include "PlacementOf.h"

namespace foodweb::giftest {
namespace {

using gifencoder::CodePacker;
using gifencoder::GifPicture;

constexpr std::uint8_t kBackground = 9;

struct Code {
    int value;
    int width;
};

// A file with no colour map, background 9, and one image at (left, top)
// whose data are the given codes in a single sub-block chain.
Bytes fileWithCodes(int minCodeSize, const std::vector<Code>& codes, int left = 0, int top = 0, int width = 16, int height = 4,
                    std::uint8_t flags = 0x00) {
    CodePacker packer;
    for (const Code& code : codes) {
        packer.put(code.value, code.width);
    }
    return join({kSignature87a, screenDescriptor(0x00, kBackground), imageDescriptor(left, top, width, height, flags),
                 {static_cast<std::uint8_t>(minCodeSize)}, gifencoder::toSubBlocks(packer.bytes()), kTrailer});
}

// Row 0 up to the first background pixel.
Bytes pixelsWritten(const LoadResult& result) {
    Bytes written;
    for (int x = 0; x < kScreenWidth && result.pixel(x, 0) != kBackground; ++x) {
        written.push_back(result.pixel(x, 0));
    }
    return written;
}

// Data codes packed as the decoder reads them: each one makes an entry, and
// the width grows by a bit once the next free code no longer fits, up to 12.
class GrowingCodes {
public:
    GrowingCodes(int width, int nextFree) : width_(width), nextFree_(nextFree) {}

    void put(int code) {
        packer.put(code, width_);
        if (++nextFree_ > (1 << width_) - 1 && width_ < 12) {
            ++width_;
        }
    }
    int width() const { return width_; }

    // For codes that make no entry (a clear code and the first code after
    // it), put at their width directly.
    CodePacker packer;

private:
    int width_;
    int nextFree_;
};

struct CodeCase {
    const char* what;
    std::vector<Code> codes;  // minimum code size 2: clear 4, end 5, first table code 6
    Bytes pixels;
    std::string end = kReturned;
};

TEST(LzwDecoder, DecodesCodeSequences) {
    const CodeCase cases[] = {
        {"the 0x8C 0x5D example", {{4, 3}, {1, 3}, {6, 3}, {6, 3}, {5, 4}}, {1, 1, 1, 1, 1}},
        // The worked example of src/gif/README.md, code by code.
        {"the worked example of the decoder's note",
         {{4, 3}, {1, 3}, {6, 3}, {6, 3}, {2, 4}, {9, 4}, {7, 4}, {2, 4}, {0, 4}, {0, 4}, {5, 4}},
         {1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 0, 0}},
        {"table codes and a wider code after entry 7",
         {{4, 3}, {0, 3}, {1, 3}, {6, 3}, {7, 4}, {8, 4}, {5, 4}},
         {0, 1, 0, 1, 1, 0, 0, 1, 1}},
        {"clear codes in a row write nothing", {{4, 3}, {4, 3}, {4, 3}, {2, 3}, {5, 3}}, {2}},
        {"an end code right after a clear code", {{4, 3}, {5, 3}, {1, 3}}, {}},
        {"a clear code keeps the position", {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {5, 3}}, {1, 2, 3}},
        {"a clear code resets the width", {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {4, 4}, {2, 3}, {5, 3}}, {1, 1, 1, 2}},
        {"data without a leading clear code", {{1, 3}, {6, 3}, {5, 3}}, {1, 0, 1}},
        {"a first code not yet in the table", {{6, 3}, {5, 3}}, {0, 0}},
        {"an invalid code stops decoding", {{4, 3}, {1, 3}, {7, 3}, {1, 3}, {5, 3}}, {1}},
        {"an invalid code right away", {{7, 3}, {1, 3}}, {}},
        {"a table code after a clear code is a pixel", {{4, 3}, {7, 3}, {5, 3}}, {7}},
        {"and becomes the prefix of the next entry", {{4, 3}, {7, 3}, {6, 3}, {5, 3}}, {7, 0, 0, 7}},
        {"a prefix chain that loops stops decoding", {{4, 3}, {6, 3}, {6, 3}, {6, 3}, {1, 3}, {5, 3}}, {6, 0, 0, 6}},
        {"a clear code ends the distrust", {{4, 3}, {6, 3}, {4, 3}, {1, 3}, {6, 3}, {5, 3}}, {6, 1, 1, 1}},
        // The zero bits that fill up the last byte are read as codes too.
        {"the data ends before the end code", {{4, 3}, {3, 3}, {2, 3}}, {3, 2, 0, 0}, failure(FailureNumber::IllegalFunctionCall)},
    };
    for (const CodeCase& c : cases) {
        const LoadResult result = loadBytes(fileWithCodes(2, c.codes));
        EXPECT_EQ(result.end, c.end) << c.what;
        EXPECT_EQ(pixelsWritten(result), c.pixels) << c.what;
    }
}

TEST(LzwDecoder, CodePackerMatchesTheExampleBytes) {
    CodePacker packer;
    for (const auto& [code, width] : {std::pair{4, 3}, {1, 3}, {6, 3}, {6, 3}, {5, 4}}) {
        packer.put(code, width);
    }
    EXPECT_EQ(packer.bytes(), (Bytes{0x8C, 0x5D}));
}

TEST(LzwDecoder, CodesWidenAfterEntries511And2047AndStayAt12WhenTheTableIsFull) {
    // minCodeSize 8: after a clear code every literal but the first makes an
    // entry, so literal n (from 1) makes entry 256 + n. Entry 511 comes with
    // literal 255, 1023 with 767, 2047 with 1791, 4095 with 3839.
    std::vector<Code> codes = {{256, 9}};
    Bytes expected;
    constexpr int kLiterals = 4000;
    for (int n = 1; n <= kLiterals; ++n) {
        const int width = n <= 255 ? 9 : n <= 767 ? 10 : n <= 1791 ? 11 : 12;
        const int pixel = (n * 7) & 0xFF;
        codes.push_back({pixel, width});
        expected.push_back(static_cast<std::uint8_t>(pixel));
    }
    codes.push_back({257, 12});
    const LoadResult result = loadBytes(fileWithCodes(8, codes, 0, 0, kScreenWidth, 200));
    ASSERT_EQ(result.end, kReturned);
    const Bytes screen(result.screen.begin(), result.screen.begin() + kLiterals);
    EXPECT_EQ(screen, expected);
    EXPECT_EQ(result.screen[kLiterals], kBackground);
}

TEST(LzwDecoder, ClearCodesAtFullWidthRestartTheTable) {
    // After 4095 entries a clear code is read at 12 bits, then codes are 9
    // bits wide again and new entries overwrite the old ones.
    std::vector<Code> codes = {{256, 9}};
    for (int n = 1; n <= 3839; ++n) {
        codes.push_back({1, n <= 255 ? 9 : n <= 767 ? 10 : n <= 1791 ? 11 : 12});
    }
    codes.insert(codes.end(), {{256, 12}, {2, 9}, {258, 9}, {258, 9}, {257, 9}});
    const LoadResult result = loadBytes(fileWithCodes(8, codes, 0, 0, kScreenWidth, 200));
    ASSERT_EQ(result.end, kReturned);
    EXPECT_EQ(result.screen[3838], 1);
    // 2, then 258 not yet in the table (2 2), then 258 from the table (2 2).
    EXPECT_EQ(Bytes(result.screen.begin() + 3839, result.screen.begin() + 3845), (Bytes{2, 2, 2, 2, 2, kBackground}));
}

// An image of random pixels, encoded by our encoder.
GifPicture randomPicture(int width, int height, int minCodeSize, unsigned seed) {
    GifPicture picture;
    picture.width = width;
    picture.height = height;
    picture.minCodeSize = minCodeSize;
    picture.background = kBackground;
    std::mt19937 random(seed);
    // Runs of equal pixels, so that strings of many lengths occur.
    std::uint8_t pixel = 0;
    for (int i = 0; i < width * height; ++i) {
        if (random() % 4 == 0) {
            pixel = static_cast<std::uint8_t>(random() % (1u << minCodeSize));
        }
        picture.pixels.push_back(pixel);
    }
    return picture;
}

// What the screen shows for a picture: its pixels where they fall on the
// screen, the background elsewhere; a literal code shows its low 8 bits.
// Columns are 16-bit: a row whose left + width passes 65535 runs off the
// screen's right edge and comes back at its left edge. (In an interlaced
// picture that reaches below the screen the raster stops in the first
// pass: this holds for one that does not.)
ScreenMemory expectedScreen(const GifPicture& picture) {
    ScreenMemory screen;
    screen.fill(picture.background);
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            const int x = static_cast<std::int16_t>(picture.left + column);
            const int y = static_cast<std::int16_t>(picture.top + row);
            const auto index = static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.width) +
                               static_cast<std::size_t>(column);
            if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
                screen[static_cast<std::size_t>(y * kScreenWidth + x)] =
                    picture.literals.empty() ? picture.pixels[index] : static_cast<std::uint8_t>(picture.literals[index]);
            }
        }
    }
    return screen;
}

// Where a loaded screen first differs from the expected one, for a
// failure message.
std::string firstDifference(const ScreenMemory& actual, const ScreenMemory& expected) {
    const auto [at, want] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (at == actual.end()) {
        return "none";
    }
    const auto offset = at - actual.begin();
    return "x " + std::to_string(offset % kScreenWidth) + " y " + std::to_string(offset / kScreenWidth) + ": " +
           std::to_string(*at) + " where " + std::to_string(*want) + " belongs";
}

TEST(LzwDecoder, SubBlockBoundariesDoNotMatter) {
    const GifPicture picture = randomPicture(64, 40, 8, 1);
    const Bytes data = gifencoder::compressLzw(picture.pixels, 8);
    // Sizes around the eight bytes the reader takes at once, as well as
    // the smallest and largest.
    for (const int blockSize : {1, 2, 3, 7, 8, 9, 17, 254, 255}) {
        const Bytes file = join({kSignature87a, screenDescriptor(0x00, kBackground), imageDescriptor(0, 0, 64, 40), {0x08},
                                 gifencoder::toSubBlocks(data, blockSize), kTrailer});
        const LoadResult result = loadBytes(file);
        ASSERT_EQ(result.end, kReturned) << blockSize;
        EXPECT_TRUE(result.screen == expectedScreen(picture)) << blockSize;
    }
}

// Pixels of all 256 values at random, strings of one pixel nearly all:
// the table fills again and again, and after the first clear code the
// direct runs take such codes in a loop of their own. Some cases mix in
// runs, so that table codes break in; some are narrow, so that rows end
// inside that loop; small sub-blocks send it to the stream for more.
TEST(LzwDecoder, IncompressiblePixelsComeOutWhole) {
    struct NoiseCase {
        const char* what;
        int left;
        int width;
        int height;
        int runEvery;   // 0: no runs; else a run of 6 equal pixels now and then
        int blockSize;  // the data's sub-block size
    };
    const NoiseCase cases[] = {
        {"the whole screen", 0, 320, 200, 0, 255},
        {"the whole screen with runs in between", 0, 320, 200, 40, 255},
        {"the whole screen in sub-blocks of 7", 0, 320, 200, 0, 7},
        {"90 wide", 200, 90, 150, 0, 255},
        {"90 wide with runs in between, in sub-blocks of 3", 200, 90, 150, 80, 3},
        {"taller than the screen", 0, 320, 230, 0, 255},
    };
    unsigned seed = 11;
    for (const NoiseCase& c : cases) {
        GifPicture picture;
        picture.left = c.left;
        picture.width = c.width;
        picture.height = c.height;
        picture.minCodeSize = 8;
        picture.background = kBackground;
        std::mt19937 random(seed++);
        while (picture.pixels.size() < static_cast<std::size_t>(c.width * c.height)) {
            const auto pixel = static_cast<std::uint8_t>(random());
            const bool run = c.runEvery > 0 && random() % static_cast<unsigned>(c.runEvery) == 0;
            picture.pixels.insert(picture.pixels.end(), run ? 6 : 1, pixel);
        }
        picture.pixels.resize(static_cast<std::size_t>(c.width * c.height));
        const Bytes data = gifencoder::compressLzw(picture.pixels, 8);
        const Bytes file = join({kSignature87a, screenDescriptor(0x00, kBackground),
                                 imageDescriptor(c.left, 0, c.width, c.height), {0x08},
                                 gifencoder::toSubBlocks(data, c.blockSize), kTrailer});
        const LoadResult result = loadBytes(file);
        EXPECT_EQ(result.end, kReturned) << c.what;
        EXPECT_TRUE(result.screen == expectedScreen(picture)) << c.what;
    }
}

struct PlacementCase {
    const char* what;
    int left;
    int top;
    int width;
    int height;
    bool interlaced;
};

TEST(LzwDecoder, ClipsImagesToTheScreen) {
    const PlacementCase cases[] = {
        {"a whole screen", 0, 0, 320, 200, false},
        {"400 wide", 0, 10, 400, 7, false},
        {"400 wide, interlaced", -40, 10, 400, 9, true},
        {"taller than the screen", 5, 0, 7, 230, false},
        {"negative left and top", -3, -5, 10, 12, false},
        {"far above the screen", 20, -300, 2, 310, false},
        {"partly below the screen", 300, 190, 30, 30, true},
        {"height 240, interlaced: only its first pass shows", 0, 0, 9, 240, true},
        {"height 20 at row 190, interlaced: rows 190 and 198", 4, 190, 9, 20, true},
    };
    unsigned seed = 1;
    for (const PlacementCase& c : cases) {
        GifPicture picture = randomPicture(c.width, c.height, 4, seed++);
        picture.left = c.left;
        picture.top = c.top;
        picture.interlaced = c.interlaced;
        ScreenMemory expected = expectedScreen(picture);
        if (c.interlaced && c.top + c.height > kScreenHeight) {
            // Decoding ends when the first pass passes the last screen row:
            // later passes never reach the rows between.
            for (int row = 0; row < c.height; ++row) {
                const int y = c.top + row;
                if (row % 8 != 0 && y >= 0 && y < kScreenHeight) {
                    for (int x = std::max(c.left, 0); x < std::min(c.left + c.width, kScreenWidth); ++x) {
                        expected[static_cast<std::size_t>(y * kScreenWidth + x)] = kBackground;
                    }
                }
            }
        }
        const LoadResult result = loadBytes(gifencoder::encodeGif(picture));
        EXPECT_EQ(result.end, kReturned) << c.what;
        EXPECT_TRUE(result.screen == expected) << c.what;
    }
}

// Narrow images of long runs, not interlaced: strings longer than a head
// run over row ends again and again, and entries are made over row ends.
// Two colours in long runs, or a slowly changing pattern, make strings of
// tens of pixels.
TEST(LzwDecoder, LongStringsOverTheRowEndsOfNarrowImagesComeOutWhole) {
    struct NarrowCase {
        const char* what;
        int left;
        int width;
        int height;
        unsigned runChange;  // one pixel in runChange starts a new run
    };
    const NarrowCase cases[] = {
        {"9 wide, long runs", 0, 9, 60, 40},
        {"10 wide at column 7", 7, 10, 50, 25},
        {"17 wide, runs of about 12", 100, 17, 40, 12},
        {"36 wide at the right edge", 284, 36, 28, 30},
        {"90 wide, very long runs", 3, 90, 112, 200},
        {"1 wide", 5, 1, 150, 30},
    };
    unsigned seed = 11;
    for (const NarrowCase& c : cases) {
        GifPicture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.left = c.left;
        picture.top = 3;
        picture.minCodeSize = 2;
        picture.background = kBackground;
        std::mt19937 random(seed++);
        std::uint8_t pixel = 1;
        for (int i = 0; i < c.width * c.height; ++i) {
            if (random() % c.runChange == 0) {
                pixel = static_cast<std::uint8_t>(pixel ^ 1 ^ (random() % 2) * 2);
            }
            picture.pixels.push_back(pixel);
        }
        const LoadResult result = loadBytes(gifencoder::encodeGif(picture));
        EXPECT_EQ(result.end, kReturned) << c.what;
        EXPECT_TRUE(result.screen == expectedScreen(picture)) << c.what;
    }
}

// A one-pixel string written off the screen stands nowhere on it, and
// neither do the strings that begin with it. Here an image one column wide
// at column 1 starts two rows above the screen (background 0, minCodeSize
// 2): after the clear code 2 and 1 fall above it, then 0 is the first pixel
// on the screen, at offset 1. Then entry 7 (1 0) is written, then 0, which
// makes entry 9 (1 0 0), and so on: each code of a string starting with 1
// is followed by 0, and the next entry is that string and 0. The screen
// bytes to the right of row 0's pixel are the background, 0, like the pixels
// that would follow a 1 at offset 0; yet no pixel 1 was ever written there,
// and the nine-pixel string of entry 21 must begin with 1 all the same.
TEST(LzwDecoder, StringsBeginningWithAPixelDroppedOffTheScreenAreWrittenWhole) {
    GrowingCodes codes(3, 6);
    codes.packer.put(4, 3);  // clear
    codes.packer.put(2, 3);  // the first code after it makes no entry
    codes.put(1);            // entry 6: 2 1
    codes.put(0);            // entry 7: 1 0
    Bytes column = {0};
    for (int code = 7, length = 2; length <= 9; code += 2, ++length) {
        codes.put(code);  // its string: 1 and length - 1 zeros
        codes.put(0);     // entry code + 2: that string and 0
        column.push_back(1);
        column.insert(column.end(), static_cast<std::size_t>(length - 1), 0);
        column.push_back(0);
    }
    column.pop_back();  // the last string is followed by the end code
    codes.packer.put(5, codes.width());
    const Bytes file = join({kSignature87a, screenDescriptor(0x00, 0), imageDescriptor(1, -2, 1, 70), {0x02},
                             gifencoder::toSubBlocks(codes.packer.bytes()), kTrailer});
    const LoadResult result = loadBytes(file);
    ASSERT_EQ(result.end, kReturned);
    Bytes shown;
    for (int y = 0; y < static_cast<int>(column.size()); ++y) {
        shown.push_back(result.pixel(1, y));
    }
    EXPECT_EQ(shown, column);
}

// Codes for a full-width image of `height` rows of pixel 200 whose last
// string on the screen, 12 pixels long, runs `overshoot` pixels past the
// screen's end. minCodeSize 8: a literal, then codes each one pixel longer
// than the one before (each the next free code) up to 21 pixels, then
// those codes again to fill the screen up to the last string.
Bytes overshootingFile(int height, int overshoot, const Bytes& colourMap) {
    constexpr int kPixel = 200;
    constexpr int kLongest = 21;
    // Entry 258 + i holds i + 2 pixels; 257 stands for the literal here.
    GrowingCodes codes(9, 258);
    codes.packer.put(256, 9);  // clear
    codes.packer.put(kPixel, 9);
    int written = 1;
    for (int length = 2; length <= kLongest; ++length) {
        codes.put(258 + length - 2);
        written += length;
    }
    const int lastStart = kScreenBytes + overshoot - 12;
    const auto codeOfLength = [](int length) { return length == 1 ? kPixel : 258 + length - 2; };
    while (written < lastStart) {
        const int length = std::min(kLongest, lastStart - written);
        codes.put(codeOfLength(length));
        written += length;
    }
    codes.put(codeOfLength(12));
    codes.put(257);
    return join({kSignature87a, screenDescriptor(0x87, kBackground), colourMap, imageDescriptor(0, 0, kScreenWidth, height),
                 {0x08}, gifencoder::toSubBlocks(codes.packer.bytes()), kTrailer});
}

// Full-width pictures taller than the screen: decoding stops in the string
// in which the raster passes row 199 (an interlaced one in its first pass),
// and nothing lands past screen memory, neither in the pixels nor in the
// palette that lies beyond them. Long runs of one colour make long strings
// run over the last row's end. The expected screen takes the rows in their
// stored order up to the first one below the screen.
TEST(LzwDecoder, FullWidthPicturesTallerThanTheScreenFillExactlyTheScreen) {
    for (const bool interlaced : {false, true}) {
        for (const int height : {201, 207, 208, 240, 333, 400}) {
            for (const bool bands : {false, true}) {
                GifPicture picture;
                picture.width = kScreenWidth;
                picture.height = height;
                picture.interlaced = interlaced;
                picture.background = kBackground;
                for (int i = 0; i < 256; ++i) {
                    picture.globalColourMap.insert(picture.globalColourMap.end(),
                                                   {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                    static_cast<std::uint8_t>(i * 7)});
                }
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < kScreenWidth; ++x) {
                        // One colour, or bands a few rows high with an edge
                        // now and then.
                        picture.pixels.push_back(static_cast<std::uint8_t>(bands ? 20 + y / 3 + (x > 250 + y % 50 ? 1 : 0) : 77));
                    }
                }
                std::vector<int> storedRows;
                for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
                    for (int row = interlaced ? first : 0; row < height && (interlaced || first == 0);
                         row += interlaced ? step : 1) {
                        storedRows.push_back(row);
                    }
                }
                ScreenMemory expected;
                expected.fill(kBackground);
                for (const int row : storedRows) {
                    if (row >= kScreenHeight) {
                        break;
                    }
                    std::copy_n(picture.pixels.begin() + row * kScreenWidth, kScreenWidth,
                                expected.begin() + row * kScreenWidth);
                }
                Palette expectedPalette;
                for (int i = 0; i < 256; ++i) {
                    const auto at = picture.globalColourMap.begin() + 3 * i;
                    expectedPalette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(at[0] / 4),
                                                                    static_cast<std::uint8_t>(at[1] / 4),
                                                                    static_cast<std::uint8_t>(at[2] / 4)};
                }

                const LoadResult result = loadBytes(gifencoder::encodeGif(picture));
                const std::string what = std::to_string(height) + (interlaced ? " interlaced" : "") + (bands ? " bands" : " one colour");
                EXPECT_EQ(result.end, kReturned) << what;
                EXPECT_TRUE(result.palette == expectedPalette) << what;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    ASSERT_EQ(result.screen[i], expected[i]) << what << ": pixel " << i % kScreenWidth << ", " << i / kScreenWidth;
                }
            }
        }
    }
    // A string of 12 pixels that runs 1 to 11 pixels past the screen's end.
    Bytes colourMap;
    Palette expectedPalette;
    for (int i = 0; i < 256; ++i) {
        colourMap.insert(colourMap.end(), {static_cast<std::uint8_t>(i), 3, 250});
        expectedPalette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i / 4), 0, 62};
    }
    ScreenMemory allOfIt;
    allOfIt.fill(200);
    for (const int height : {201, 240}) {
        for (int overshoot = 1; overshoot <= 11; ++overshoot) {
            const LoadResult result = loadBytes(overshootingFile(height, overshoot, colourMap));
            const std::string what = std::to_string(height) + " rows, " + std::to_string(overshoot) + " past the end";
            EXPECT_EQ(result.end, kReturned) << what;
            EXPECT_TRUE(result.palette == expectedPalette) << what;
            EXPECT_TRUE(result.screen == allOfIt) << what;
        }
    }
}

TEST(LzwDecoder, StopsOnceTheRasterPassesTheLastRowWithoutNeedingMoreData) {
    // Four literals fill one row of a 4-wide image; then the data ends with
    // no end code. Only an image that still needs rows meets that end.
    const std::vector<Code> oneRow = {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}};
    struct Case {
        int top;
        std::string end;
        bool rowShown;
    };
    for (const Case& c : {Case{198, failure(FailureNumber::IllegalFunctionCall), true}, Case{199, kReturned, true},
                         Case{200, kReturned, false}, Case{32766, kReturned, false}}) {
        const LoadResult result = loadBytes(fileWithCodes(2, oneRow, 0, c.top, 4, 2));
        EXPECT_EQ(result.end, c.end) << c.top;
        const Bytes shown = c.rowShown ? Bytes{1, 2, 3, 1} : Bytes(4, kBackground);
        EXPECT_EQ(result.row(std::clamp(c.top, 0, 199), 0, 4), shown) << c.top;
        if (!c.rowShown) {
            ScreenMemory untouched;
            untouched.fill(kBackground);
            EXPECT_TRUE(result.screen == untouched) << c.top;
        }
    }
}

TEST(LzwDecoder, StopsAfterTheStringInWhichTheRasterPassesTheLastRow) {
    // A 2-wide image at column 317: pixel 1, then code 6 (1 1) and code 7
    // (1 1 1) run across row ends; the data then ends without an end code.
    const std::vector<Code> codes = {{4, 3}, {1, 3}, {6, 3}, {7, 3}};
    const LoadResult done = loadBytes(fileWithCodes(2, codes, 317, 197, 2, 5));
    EXPECT_EQ(done.end, kReturned);
    for (const int y : {197, 198, 199}) {
        EXPECT_EQ(done.row(y, 316, 4), (Bytes{kBackground, 1, 1, kBackground})) << y;
    }
    // One row higher the same pixels leave the raster on the screen.
    EXPECT_EQ(loadBytes(fileWithCodes(2, codes, 317, 196, 2, 5)).end, failure(FailureNumber::IllegalFunctionCall));

    // The rest of the string that passes row 199 is dropped.
    const LoadResult dropped = loadBytes(fileWithCodes(2, codes, 317, 198, 2, 5));
    EXPECT_EQ(dropped.end, kReturned);
    EXPECT_EQ(dropped.row(199, 316, 4), (Bytes{kBackground, 1, 1, kBackground}));
}

// The strings of well-formed data from the encoder, complete or cut
// short, read the plain way: that of every code whose bits are all
// present, up to the end code.
std::vector<Bytes> modelStrings(const Bytes& data, int minCodeSize) {
    const int clearCode = 1 << minCodeSize;
    std::vector<Bytes> table;
    int codeSize = 0;
    const auto clearTable = [&] {
        table.assign(static_cast<std::size_t>(clearCode + 2), {});
        for (int pixel = 0; pixel < clearCode; ++pixel) {
            table[static_cast<std::size_t>(pixel)] = {static_cast<std::uint8_t>(pixel)};
        }
        codeSize = minCodeSize + 1;
    };
    clearTable();
    std::vector<Bytes> strings;
    Bytes previous;  // empty after a clear code
    for (std::size_t bit = 0; bit + static_cast<std::size_t>(codeSize) <= 8 * data.size();) {
        int code = 0;
        for (int i = 0; i < codeSize; ++i, ++bit) {
            code |= (data[bit / 8] >> (bit % 8) & 1) << i;
        }
        if (code == clearCode) {
            clearTable();
            previous.clear();
            continue;
        }
        if (code == clearCode + 1) {
            break;
        }
        Bytes string = static_cast<std::size_t>(code) < table.size() ? table[static_cast<std::size_t>(code)] : previous;
        if (static_cast<std::size_t>(code) >= table.size()) {
            string.push_back(previous[0]);
        }
        if (!previous.empty() && table.size() < 4096) {
            table.push_back(previous);
            table.back().push_back(string[0]);
            if (table.size() == std::size_t{1} << codeSize && codeSize < 12) {
                ++codeSize;
            }
        }
        strings.push_back(string);
        previous = string;
    }
    return strings;
}

// The rows of an image at row `top` (0 to 199) in the order its pixels
// come, `count` of them: its rows (by the four passes when interlaced),
// then rows below it (in steps of 2 when interlaced).
std::vector<int> modelRows(int top, int height, bool interlaced, std::size_t count) {
    std::vector<int> rows;
    if (interlaced) {
        for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}}) {
            for (int row = first; row < height; row += step) {
                rows.push_back(top + row);
            }
        }
    }
    for (int row = interlaced ? 1 : 0; rows.size() < count; row += interlaced ? 2 : 1) {
        rows.push_back(top + row);
    }
    return rows;
}

// What the screen shows of an image whose rows lie on the screen, and
// whether decoding stopped because the raster was below the screen after
// a string (else it met the end code, or the end of the data).
struct ModelScreen {
    ScreenMemory screen;
    bool belowTheScreen = false;
};
ModelScreen modelScreen(const std::vector<Bytes>& strings, int left, int top, int width, int height, bool interlaced) {
    std::size_t pixelCount = 0;
    for (const Bytes& string : strings) {
        pixelCount += string.size();
    }
    const auto w = static_cast<std::size_t>(width);
    const std::vector<int> rows = modelRows(top, height, interlaced, pixelCount / w + 1);
    ModelScreen model;
    model.screen.fill(kBackground);
    std::size_t at = 0;
    for (const Bytes& string : strings) {
        for (const std::uint8_t pixel : string) {
            const int y = rows[at / w];
            if (y < kScreenHeight) {
                model.screen[static_cast<std::size_t>(y * kScreenWidth + left) + at % w] = pixel;
            }
            ++at;
        }
        if (rows[at / w] >= kScreenHeight) {
            model.belowTheScreen = true;
            break;
        }
    }
    return model;
}

// Images whose rows lie whole on the screen, which are decoded into rows
// one after another and then copied to their screen rows: narrow ones,
// interlaced ones, ones running on below their own foot or clipped at the
// screen's, and data cut short. Runs make strings long enough to cross
// row ends; noise keeps to one-pixel strings.
TEST(LzwDecoder, ImagesWithRowsWhollyOnTheScreenComeOutInTheirRows) {
    struct RowsCase {
        const char* what;
        int left;
        int top;
        int width;
        int height;
        bool interlaced;
        int pixelCount;     // 0: width x height
        unsigned runChange; // one pixel in runChange starts a new run; 1: noise
        int dataBytes;      // the data cut short after so many bytes; 0: whole
        int clearEvery = 0;
    };
    const RowsCase cases[] = {
        {"36x28, long runs", 10, 5, 36, 28, false, 0, 30, 0},
        {"36x28 at the right edge, interlaced", 284, 0, 36, 28, true, 0, 30, 0},
        {"90x112, noise", 200, 40, 90, 112, false, 0, 1, 0},
        {"90x112, runs of about 12, interlaced", 0, 40, 90, 112, true, 0, 12, 0},
        {"1 wide", 5, 20, 1, 150, false, 0, 30, 0},
        {"319 wide at column 1", 1, 0, 319, 200, false, 0, 8, 0},
        {"320 wide, interlaced", 0, 30, 320, 100, true, 0, 20, 0},
        {"at the foot: rows 180-199 of 40", 50, 180, 50, 40, false, 0, 20, 0},
        {"at the foot, interlaced: its first pass to row 198", 70, 170, 30, 60, true, 0, 20, 0},
        {"in the last row only", 3, 199, 17, 5, true, 0, 6, 0},
        // Row 206 of its first pass is below the screen, but strings going
        // on from row 198 take the raster on into the second pass, at row
        // 194, and decoding goes on.
        {"at the foot, interlaced, with strings through rows below the screen", 5, 190, 2, 20, true, 0, 100000, 0},
        {"the same, 9 wide", 5, 190, 9, 20, true, 0, 100000, 0},
        {"pixels for 30 rows in 10, on below the image", 33, 100, 20, 10, false, 600, 15, 0},
        {"the same, interlaced", 33, 100, 20, 10, true, 600, 15, 0},
        {"on below the image past the foot", 33, 150, 20, 10, false, 2000, 15, 0},
        {"cut short", 7, 60, 40, 30, false, 0, 10, 200},
        {"cut short, interlaced", 7, 60, 40, 30, true, 0, 10, 333},
        {"cut short, noise", 150, 3, 33, 33, false, 0, 1, 600},
        {"clear codes every 300 codes", 40, 10, 64, 100, false, 0, 9, 0, 300},
    };
    unsigned seed = 5;
    for (const RowsCase& c : cases) {
        const int pixelCount = c.pixelCount > 0 ? c.pixelCount : c.width * c.height;
        Bytes pixels;
        std::mt19937 random(seed++);
        std::uint8_t pixel = 1;
        for (int i = 0; i < pixelCount; ++i) {
            if (random() % c.runChange == 0) {
                pixel = static_cast<std::uint8_t>(random() % 256);
            }
            pixels.push_back(pixel);
        }
        Bytes data = gifencoder::compressLzw(pixels, 8, c.clearEvery);
        if (c.dataBytes > 0) {
            ASSERT_LT(c.dataBytes, static_cast<int>(data.size())) << c.what;
            data.resize(static_cast<std::size_t>(c.dataBytes));
        }
        Bytes file = join({kSignature87a, screenDescriptor(0x00, kBackground),
                           imageDescriptor(c.left, c.top, c.width, c.height, c.interlaced ? 0x40 : 0x00), {0x08},
                           gifencoder::toSubBlocks(data)});
        if (c.dataBytes == 0) {
            file = join({file, kTrailer});
        } else {
            file.pop_back();  // the data's terminator: the file ends in the data
        }

        const ModelScreen expected =
            modelScreen(modelStrings(data, 8), c.left, c.top, c.width, c.height, c.interlaced);
        const bool cutBeforeTheFoot = c.dataBytes > 0 && !expected.belowTheScreen;

        const LoadResult result = loadBytes(file);
        EXPECT_EQ(result.end, cutBeforeTheFoot ? failure(FailureNumber::IllegalFunctionCall) : kReturned) << c.what;
        for (std::size_t i = 0; i < expected.screen.size(); ++i) {
            ASSERT_EQ(result.screen[i], expected.screen[i])
                << c.what << ": pixel " << i % kScreenWidth << ", " << i / kScreenWidth;
        }
    }
}

}  // namespace
}  // namespace foodweb::giftest

namespace foodweb::giftest {
namespace {

// Literal codes for `count` pixels, drawn from `colours` values (with a
// minCodeSize of 9 to 11 most of them 256 or more: `wide`): stretches of
// noise, which make entries of two pixels one after another, runs of one
// value, and copies of a stretch that came shortly before, which the
// compressor turns into long strings that the decoder writes from their
// heads or copies from where they stand. `noisePercent` of the stretches
// are noise. One of the few values that repeat most has the low byte 0.
std::vector<std::uint16_t> mixedLiterals(std::size_t count, int minCodeSize, bool wide, int noisePercent, unsigned seed) {
    std::mt19937 random(seed);
    const unsigned codes = 1u << minCodeSize;
    const auto literal = [&]() -> std::uint16_t {
        if (!wide) {
            return static_cast<std::uint16_t>(random() % std::min(codes, 256u));
        }
        // Now and then a code below 256 of the same low byte as one above.
        const auto code = static_cast<std::uint16_t>(256 + random() % (codes - 256));
        return random() % 4 == 0 ? static_cast<std::uint16_t>(code & 0xFF) : code;
    };
    // A few values for the runs and copies, so that strings repeat.
    std::vector<std::uint16_t> few(6);
    std::generate(few.begin(), few.end(), literal);
    few[0] = wide ? 256 : 0;
    std::vector<std::uint16_t> out;
    while (out.size() < count) {
        const unsigned kind = random() % 100;
        if (kind < static_cast<unsigned>(noisePercent)) {
            for (unsigned i = 1 + random() % 12; i > 0; --i) {
                out.push_back(literal());
            }
        } else if (kind % 2 == 0 || out.size() < 64) {
            out.insert(out.end(), 1 + random() % 30, few[random() % few.size()]);
        } else {
            const std::size_t length = 2 + random() % 60;
            const std::size_t from = out.size() - 1 - random() % std::min<std::size_t>(out.size() - 1, 500);
            for (std::size_t i = 0; i < length; ++i) {
                out.push_back(out[from + i]);
            }
        }
    }
    out.resize(count);
    return out;
}

// minCodeSize 8 to 11, literal codes below 256 only or mostly above 255,
// the table never full, full and cleared, or full and kept (frozen: 12-bit
// codes with no new entries to the end), plain and interlaced. A picture
// in a corner of the screen goes through the raster of contiguous rows, a
// full-width one straight onto the screen, where rows follow one another.
enum class Table { NeverFull, FullAndCleared, FullAndFrozen };

struct LiteralCase {
    int minCodeSize;
    bool wideLiterals;
    Table table;
    bool interlaced;
};

std::string nameOf(const LiteralCase& c) {
    const char* table = c.table == Table::NeverFull ? "NeverFull" : c.table == Table::FullAndCleared ? "FullAndCleared" : "FullAndFrozen";
    return "MinCodeSize" + std::to_string(c.minCodeSize) + (c.wideLiterals ? "LiteralsAbove255" : "LiteralsBelow256") + table +
           (c.interlaced ? "Interlaced" : "Plain");
}

std::vector<LiteralCase> literalCases() {
    std::vector<LiteralCase> cases;
    for (int minCodeSize = 8; minCodeSize <= 11; ++minCodeSize) {
        for (const bool wide : {false, true}) {
            if (wide && minCodeSize == 8) {
                continue;  // no literal code of 8 bits is above 255
            }
            for (const Table table : {Table::NeverFull, Table::FullAndCleared, Table::FullAndFrozen}) {
                for (const bool interlaced : {false, true}) {
                    cases.push_back({minCodeSize, wide, table, interlaced});
                }
            }
        }
    }
    return cases;
}

class LiteralCodes : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralCodes, ShowTheirLowEightBitsWherePlaced) {
    const LiteralCase& c = GetParam();
    GifPicture picture;
    picture.minCodeSize = c.minCodeSize;
    picture.background = kBackground;
    picture.interlaced = c.interlaced;
    int noisePercent = 30;
    if (c.table == Table::NeverFull) {
        // Fewer pixels than the table has entries after 2^11 + 2.
        picture.left = 7;
        picture.top = 11;
        picture.width = 52;
        picture.height = 30;
    } else {
        // Mostly noise, which fills the table several times over.
        picture.width = kScreenWidth;
        picture.height = 120;
        picture.top = 40;
        noisePercent = 70;
    }
    picture.fullTable = c.table == Table::FullAndFrozen ? gifencoder::FullTable::Kept : gifencoder::FullTable::Cleared;
    // Noise first, so that the decoder takes codes in its loop of literals,
    // then strings of many lengths.
    const auto pixels = static_cast<std::size_t>(picture.width * picture.height);
    const auto seed = static_cast<unsigned>(c.minCodeSize * 10 + static_cast<int>(c.table));
    picture.literals = mixedLiterals(pixels / 3, c.minCodeSize, c.wideLiterals, 100, seed);
    const std::vector<std::uint16_t> rest = mixedLiterals(pixels - pixels / 3, c.minCodeSize, c.wideLiterals, noisePercent, seed);
    picture.literals.insert(picture.literals.end(), rest.begin(), rest.end());
    const LoadResult result = loadBytes(gifencoder::encodeGif(picture));
    ASSERT_EQ(result.end, kReturned);
    const ScreenMemory expected = expectedScreen(picture);
    EXPECT_TRUE(result.screen == expected) << firstDifference(result.screen, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiteralCodes, ::testing::ValuesIn(literalCases()),
                         [](const ::testing::TestParamInfo<LiteralCase>& info) { return nameOf(info.param); });

// The smallest picture known to show a literal's bit 8 in the next pixel:
// 9-bit literals, one leading clear code, ending 283, 240, 283, 240 (240 is
// where the entry of 283 240 is written from its head).
TEST(LiteralCodes, AHeadTakesOnlyTheLowEightBitsOfALiteral) {
    GifPicture picture;
    picture.minCodeSize = 9;
    picture.background = kBackground;
    picture.width = 2;
    picture.height = 104;
    picture.literals = mixedLiterals(2 * 104 - 4, 9, true, 100, 3);
    picture.literals.insert(picture.literals.end(), {283, 240, 283, 240});
    const LoadResult result = loadBytes(gifencoder::encodeGif(picture));
    ASSERT_EQ(result.end, kReturned);
    const ScreenMemory expected = expectedScreen(picture);
    EXPECT_TRUE(result.screen == expected) << firstDifference(result.screen, expected);
}

// Rows whose 16-bit x wraps: left + width at 65536 or more, so that each
// row runs from `left` off the screen's right edge, round the wrap, and
// then from column 0 up to `right` - 1; width 0 is a row of all 65536
// columns. Strings of many pixels cross the right edge and are used again
// after the wrap, where the row's first columns are written last (while
// they still show the background, 0, as one of the pixels does).
struct WrapCase {
    const char* what;
    int left;
    int top;
    int width;  // as the 16-bit field
    int height;
    int minCodeSize;
    bool interlaced = false;
    bool wideLiterals = false;
};

class WrappedRows : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrappedRows, ShowWhatTheirColumnsCome) {
    const WrapCase& c = GetParam();
    GifPicture picture;
    picture.minCodeSize = c.minCodeSize;
    picture.left = c.left;
    picture.top = c.top;
    picture.width = c.width == 0 ? 65536 : c.width;
    picture.height = c.height;
    picture.interlaced = c.interlaced;
    const auto pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(c.height);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        picture.literals = mixedLiterals(pixels, c.minCodeSize, c.wideLiterals, 10, seed);
        const LoadResult result = loadBytes(gifencoder::encodeGif(picture));
        ASSERT_EQ(result.end, kReturned) << seed;
        const ScreenMemory expected = expectedScreen(picture);
        EXPECT_TRUE(result.screen == expected) << "seed " << seed << ": " << firstDifference(result.screen, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrappedRows,
    ::testing::Values(
        // 300..319 off the screen, then 0..79 last (right 80).
        WrapCase{"Left300TopAboveTheScreen", 300, -1, 65316, 3, 2},
        WrapCase{"Left300", 300, 5, 65316, 4, 4},
        WrapCase{"Left300Interlaced", 300, 5, 65316, 9, 4, true},
        WrapCase{"Left200Right150", 200, 0, 65486, 3, 8},
        WrapCase{"Left250Right40LiteralsAbove255", 250, 7, 65326, 3, 10, false, true},
        WrapCase{"Left310Right5", 310, 198, 65231, 2, 3},
        WrapCase{"Left319Right1", 319, 3, 65218, 3, 5},
        // Width 0: every column once, from `left` round to `left` - 1.
        WrapCase{"Width0Left0", 0, 20, 0, 2, 6},
        WrapCase{"Width0Left160", 160, 20, 0, 2, 2},
        WrapCase{"Width0Left160Interlaced", 160, 20, 0, 5, 2, true},
        // Right at 0: the row comes back only off the screen.
        WrapCase{"Left100Right0", 100, 30, 65436, 3, 8},
        // Left below 0: the whole screen row before the wrap.
        WrapCase{"LeftMinus40RightMinus60", -40, 30, 65516, 2, 4}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace foodweb::giftest
namespace foodweb::giftest {
namespace {

// The committed picture of make_loader_seeds (fuzz/MakeLoaderSeeds.cpp,
// wrappedEntryOverTheEdge) read as chosen strings: rows from 300 round the
// wrap to 79, background 0, the first above the screen. Row 0 ends in
// nine 1s and a 2 at 310-319, where the entry of 1^9 2 then stands. Row 1
// has that string from 311 on, over the edge, and 0s after it off the
// screen: the entry of 1^9 2 0 then made would stand at row 0's 310-319 and
// row 1's column 0, which shows the background 0 at that time but is
// written with 3 after the wrap. Later in row 1 the string 1^9 2 0 comes
// whole, at 5-15, and ends in 0.
TEST(WrappedRows, AnEntryOverTheRightEdgeTakesNoPlaceInColumnsStillToCome) {
    const Bytes file = readFileBytes(std::string(FOODWEB_SOURCE_DIR) + "/tests/gif/corpus/made/wrapped-rows-entry-over-the-edge.gif");
    const LoadResult result = loadBytes(file);
    ASSERT_EQ(result.end, kReturned);
    EXPECT_EQ(result.row(1, 0, 17), (Bytes{3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0, 3}));
    EXPECT_EQ(result.row(0, 300, 20), (Bytes{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(result.row(1, 300, 20), (Bytes{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace foodweb::giftest

namespace foodweb::giftest {
namespace {

// Image data sub-blocks in memory, handed out as the loader's stream hands
// out those of a file; data that ends throws.
class DataInMemory final : public ImageData {
public:
    explicit DataInMemory(Bytes blocks) : blocks_(std::move(blocks)) {}

    std::uint8_t readDataByte() override {
        if (taken_ == length_) {
            start_ = next_ + 1;
            length_ = next_ < blocks_.size() ? blocks_[next_] : 0;
            next_ = start_ + length_;
            taken_ = 0;
        }
        if (length_ == 0) {
            throw std::runtime_error("the data ended");
        }
        return blocks_[start_ + taken_++];
    }
    std::span<const std::uint8_t> unreadDataBytes() const override {
        return {blocks_.data() + start_ + taken_, length_ - taken_};
    }
    void skipDataBytes(std::size_t count) override { taken_ += count; }

private:
    Bytes blocks_;
    std::size_t next_ = 0;  // the next sub-block's count
    std::size_t start_ = 0;
    std::size_t length_ = 0;
    std::size_t taken_ = 0;
};

// A caller's buffer with rows `stride` bytes apart, which notes the areas
// the decoder asks for.
class BufferTarget final : public PixelTarget {
public:
    BufferTarget(int width, int height, int stride, std::uint8_t background)
        : PixelTarget(width, height, stride), memory(static_cast<std::size_t>(height * stride), kPadding) {
        for (int y = 0; y < height; ++y) {
            std::fill_n(memory.begin() + y * stride, width, background);
        }
    }
    std::uint8_t* pixelsFor(const PixelArea& area) override {
        areas.push_back(area);
        return memory.data();
    }

    static constexpr std::uint8_t kPadding = 0xEE;
    Bytes memory;
    std::vector<PixelArea> areas;
};

struct BufferCase {
    const char* what;
    int width;  // of the buffer
    int height;
    int stride;
    int left;  // of the image
    int top;
    int imageWidth;
    int imageHeight;
    bool interlaced;
};

// The decoder writes a caller's buffer of any size and stride: each pixel
// where the image places it, the background elsewhere, nothing between a
// row's end and the next row, and nothing outside the area it asked for.
TEST(LzwDecoder, WritesACallersBufferOfItsOwnSizeAndStride) {
    const BufferCase cases[] = {
        {"inside, stride above the width", 100, 60, 128, 30, 10, 40, 30, false},
        {"inside, interlaced", 100, 60, 128, 30, 10, 40, 30, true},
        {"as wide as the buffer, stride above the width", 100, 60, 104, 0, 5, 100, 40, false},
        {"as wide as the buffer, rows one after another", 100, 60, 100, 0, 0, 100, 40, false},
        {"across the edges", 64, 48, 80, -10, -5, 90, 70, false},
        {"taller than the buffer, interlaced", 64, 48, 64, 3, 0, 20, 90, true},
    };
    for (const BufferCase& c : cases) {
        GifPicture picture;
        picture.left = c.left;
        picture.top = c.top;
        picture.width = c.imageWidth;
        picture.height = c.imageHeight;
        picture.interlaced = c.interlaced;
        picture.minCodeSize = 8;
        picture.literals = mixedLiterals(static_cast<std::size_t>(c.imageWidth * c.imageHeight), 8, false, 40, 7);
        const std::optional<LzwCodes> codes = setUpCodes(8);
        ASSERT_TRUE(codes.has_value());
        const Bytes file = gifencoder::encodeGif(picture);
        // The data sub-blocks: after the header, the descriptor and the
        // minimum code size; without the trailer.
        DataInMemory data(Bytes(file.begin() + 13 + 10 + 1, file.end() - 1));
        BufferTarget target(c.width, c.height, c.stride, kBackground);
        const ImagePlacement placement = giftest::placementOf(c.left, c.top, c.imageWidth, c.imageHeight, c.interlaced);
        LzwTables tables;
        decodeImage(*codes, tables, data, target, placement, kBackground);

        // An interlaced image taller than the buffer stops in its first
        // pass: its rows in stored order up to the first below the buffer.
        Bytes expected(static_cast<std::size_t>(c.height * c.stride), BufferTarget::kPadding);
        for (int y = 0; y < c.height; ++y) {
            std::fill_n(expected.begin() + y * c.stride, c.width, kBackground);
        }
        std::vector<int> rows;
        const std::vector<std::pair<int, int>> passes =
            c.interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}} : std::vector<std::pair<int, int>>{{0, 1}};
        for (const auto& [first, step] : passes) {
            for (int row = first; row < c.imageHeight; row += step) {
                rows.push_back(row);
            }
        }
        for (const int row : rows) {
            const int y = c.top + row;
            if (y >= c.height) {
                break;
            }
            for (int column = 0; column < c.imageWidth; ++column) {
                const int x = c.left + column;
                if (x >= 0 && x < c.width && y >= 0) {
                    expected[static_cast<std::size_t>(y * c.stride + x)] =
                        static_cast<std::uint8_t>(picture.literals[static_cast<std::size_t>(row * c.imageWidth + column)]);
                }
            }
        }
        EXPECT_TRUE(target.memory == expected) << c.what;
        ASSERT_EQ(target.areas.size(), 1u) << c.what;
        const PixelArea& area = target.areas.front();
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const auto offset = static_cast<std::size_t>(y * c.stride + x);
                const bool inside = y >= area.top && y <= area.bottom && x >= area.left && x <= area.right;
                EXPECT_TRUE(inside || target.memory[offset] == kBackground) << c.what << " at " << x << "," << y;
            }
        }
    }
}


// An image of whole rows of a buffer whose rows follow one another fills
// it in order only when it reaches the foot; one that ends above asks for
// the rows it fills alone (what the loader's screen then counts as drawn
// on, and its next fill covers), and needs the background filled first.
TEST(LzwDecoder, AnImageOfWholeRowsAsksForTheRowsItFills) {
    struct Case {
        const char* what;
        int top;
        int imageHeight;
        bool fillsInOrder;
        PixelArea asked;
    };
    constexpr int kWidth = 100;
    constexpr int kHeight = 60;
    const Case cases[] = {
        {"from the top, ending above the foot", 0, 40, false, {0, 39, 0, kWidth - 1}},
        {"lower down, ending above the foot", 5, 40, false, {5, 44, 0, kWidth - 1}},
        {"from the top to the foot", 0, kHeight, true, {0, kHeight - 1, 0, kWidth - 1}},
    };
    for (const Case& c : cases) {
        GifPicture picture;
        picture.top = c.top;
        picture.width = kWidth;
        picture.height = c.imageHeight;
        picture.minCodeSize = 8;
        picture.literals = mixedLiterals(static_cast<std::size_t>(kWidth * c.imageHeight), 8, false, 40, 7);
        const std::optional<LzwCodes> codes = setUpCodes(8);
        ASSERT_TRUE(codes.has_value());
        const Bytes file = gifencoder::encodeGif(picture);
        DataInMemory data(Bytes(file.begin() + 13 + 10 + 1, file.end() - 1));
        BufferTarget target(kWidth, kHeight, kWidth, kBackground);
        const ImagePlacement placement = giftest::placementOf(0, c.top, kWidth, c.imageHeight, false);
        EXPECT_EQ(fillsInOrder(placement, target), c.fillsInOrder) << c.what;
        LzwTables tables;
        decodeImage(*codes, tables, data, target, placement, kBackground);

        Bytes expected(static_cast<std::size_t>(kWidth * kHeight), kBackground);
        std::copy(picture.literals.begin(), picture.literals.end(), expected.begin() + c.top * kWidth);
        EXPECT_TRUE(target.memory == expected) << c.what;
        ASSERT_EQ(target.areas.size(), 1u) << c.what;
        const PixelArea& area = target.areas.front();
        EXPECT_EQ(std::tie(area.top, area.bottom, area.left, area.right),
                  std::tie(c.asked.top, c.asked.bottom, c.asked.left, c.asked.right))
            << c.what;
    }
}

}  // namespace
}  // namespace foodweb::giftest
