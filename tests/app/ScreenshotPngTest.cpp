/*
 * Checks the scaling of 6-bit colour components to 8 bits and the writing of a frame as a PNG. The
 * main test builds a patterned frame, writes it to a scratch directory, reads the file back and
 * compares header, palette and pixels with the frame. The palette check relies on expandComponent,
 * which the first test pins down by fixed numbers.
 */
#include "app/ScreenshotPng.h"

#include <gtest/gtest.h>

#include "support/PngFile.h"
#include "support/ScratchDirectory.h"

namespace foodweb {
namespace {

TEST(ExpandComponent, ScalesSixBitsToEightFillingTheLowBitsFromTheHighOnes) {
    struct Case {
        std::uint8_t value6;
        std::uint8_t value8;
    };
    // The expected values are four times the input plus its top two bits: 42 gives 168 + 2 = 170,
    // and 63 gives 252 + 3 = 255, so full brightness stays full.
    for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{15, 60}, Case{16, 65}, Case{32, 130}, Case{42, 170},
                          Case{63, 255}}) {
        EXPECT_EQ(expandComponent(c.value6), c.value8) << int(c.value6);
    }
}

// Every pixel a different function of its place, every palette entry
// different in each component, so a swapped or shifted byte shows.
struct Frame {
    ScreenMemory pixels{};
    Palette palette{};
};

Frame patternedFrame() {
    Frame frame;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // The cast keeps the sum modulo 256: the last pixel, x 319 and y 199, holds 916 - 768
            // = 148.
            frame.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(x + 3 * y);
        }
    }
    for (std::size_t index = 0; index < frame.palette.size(); ++index) {
        // Each component stays within 0 to 63; entry 10, for example, is {10, 11, 53}.
        frame.palette[index] = {static_cast<std::uint8_t>(index % 64), static_cast<std::uint8_t>((index * 7 + 5) % 64),
                                static_cast<std::uint8_t>(63 - index % 64)};
    }
    return frame;
}

TEST(ScreenshotPng, IsAn8BitIndexedImageOfTheFrameWithAll256PaletteEntries) {
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("shot.png");
    const Frame frame = patternedFrame();
    std::string error;
    ASSERT_TRUE(writeScreenshotPng(path, frame.pixels, frame.palette, error)) << error;

    const auto png = test::readPngFile(path);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 320u);
    EXPECT_EQ(png->height, 200u);
    EXPECT_EQ(png->bitDepth, 8);
    EXPECT_EQ(png->colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png->palette.size(), 256u);
    for (std::size_t index = 0; index < 256; ++index) {
        const Rgb6& entry = frame.palette[index];
        EXPECT_EQ(png->palette[index].red, expandComponent(entry.red)) << "entry " << index;
        EXPECT_EQ(png->palette[index].green, expandComponent(entry.green)) << "entry " << index;
        EXPECT_EQ(png->palette[index].blue, expandComponent(entry.blue)) << "entry " << index;
    }
    // Passing both ends of both ranges makes a missing or extra row fail too, not only a wrong
    // pixel.
    EXPECT_TRUE(std::equal(png->pixels.begin(), png->pixels.end(), frame.pixels.begin(), frame.pixels.end()));
}

TEST(ScreenshotPng, AnUnwritablePathIsReportedWithThePathAndTheReason) {
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("missing-folder/shot.png");
    const Frame frame;
    std::string error;
    EXPECT_FALSE(writeScreenshotPng(path, frame.pixels, frame.palette, error));
    EXPECT_EQ(error, path + ": No such file or directory");
}

}  // namespace
}  // namespace foodweb
