// The title picture as committed: a GIF87a file the loader draws in full,
// with the palette the rest of the run is shown in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "GifTestSupport.h"
#include "sim/GraphColours.h"

namespace foodweb::giftest {
namespace {

const std::string kBackdrop = std::string(FOODWEB_SOURCE_DIR) + "/assets/back.gif";

// Sum of the component differences, from 0 for equal colours to 189 between black and white. The
// bytes widen to int before the subtraction, so a difference may be negative until abs.
int distance(const Rgb6& a, const Rgb6& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

TEST(Backdrop, IsAWholeScreenPictureTheLoaderDraws) {
    const LoadResult result = loadNamed(kBackdrop);
    ASSERT_EQ(result.end, kReturned);
    EXPECT_TRUE(result.graphicsMode);
    // Counts distinct palette indexes, not colours; a screen left at its background fill would
    // give 1.
    const std::set<std::uint8_t> used(result.screen.begin(), result.screen.end());
    EXPECT_GT(used.size(), 100u) << "a picture of many shades";
}

TEST(Backdrop, KeepsTheTextColoursAndGivesTheGraphDistinctBrightColours) {
    const LoadResult result = loadNamed(kBackdrop);
    ASSERT_EQ(result.end, kReturned);
    EXPECT_EQ(result.palette[0], (Rgb6{0, 0, 0}));
    EXPECT_EQ(result.palette[15], (Rgb6{63, 63, 63}));
    for (const int index : kGraphSeriesIndexes) {
        const Rgb6& colour = result.palette[static_cast<std::size_t>(index)];
        // One strong component of 63 is enough, so a pure blue passes.
        EXPECT_GE(std::max({colour.red, colour.green, colour.blue}), 48) << index << " reads on black";
        // White sums to 189, so a series colour may sum to 159 at most.
        EXPECT_GE(distance(colour, result.palette[15]), 30) << index << " differs from the text";
        for (const int other : kGraphSeriesIndexes) {
            if (other != index) {
                // Each pair is measured in both orders, and the index test keeps a colour from
                // being compared with itself.
                EXPECT_GE(distance(colour, result.palette[static_cast<std::size_t>(other)]), 30) << index << " vs " << other;
            }
        }
    }
}

}  // namespace
}  // namespace foodweb::giftest
