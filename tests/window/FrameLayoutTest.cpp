// Where the window shows the frame and how big it starts, and the scaler
// that fills that rectangle: worked numbers, no window needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdl/FrameLayout.h"
#include "host/sdl/FrameScaler.h"

namespace foodweb {
namespace {

TEST(FrameLayout, TheFrameTakesTheLargestRectangleOfItsShapeCentred) {
    struct Case {
        PixelSize drawable;
        WindowScaling scaling;
        WindowAspect aspect;
        PixelRectangle expected;
    };
    using enum WindowScaling;
    constexpr WindowAspect kFourToThree = WindowAspect::FourToThree;
    constexpr WindowAspect kSquare = WindowAspect::Square;
    const Case cases[] = {
        {{960, 720}, Sharp, kFourToThree, {0, 0, 960, 720}},
        {{1100, 700}, Sharp, kFourToThree, {83, 0, 933, 700}},      // 700 * 4 / 3 = 933.3
        {{1280, 1024}, Sharp, kFourToThree, {0, 32, 1280, 960}},    // a 5:4 screen
        {{1920, 1440}, Sharp, kFourToThree, {0, 0, 1920, 1440}},    // a 960x720 window on a 2x drawable
        {{2200, 1400}, Nearest, kFourToThree, {167, 0, 1866, 1400}},
        {{1100, 700}, Integer, kFourToThree, {230, 110, 640, 480}},  // 3 does not fit 700 rows
        {{1000, 800}, Integer, kFourToThree, {20, 40, 960, 720}},
        {{300, 200}, Integer, kFourToThree, {17, 0, 266, 200}},      // not even 1 fits
        {{960, 720}, Sharp, kSquare, {0, 60, 960, 600}},
        {{1100, 700}, Sharp, kSquare, {0, 6, 1100, 687}},            // 1100 * 200 / 320 = 687.5
        {{1000, 800}, Integer, kSquare, {20, 100, 960, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drawable.width) + "x" + std::to_string(c.drawable.height));
        EXPECT_EQ(frameRectangle(c.drawable, c.scaling, c.aspect), c.expected);
    }
}

TEST(FrameLayout, TheWindowStartsAtASizeThatFitsTheScreen) {
    struct Case {
        int scale;
        WindowAspect aspect;
        std::optional<PixelSize> usable;
        PixelSize expected;
        bool clamped;
    };
    constexpr WindowAspect kFourToThree = WindowAspect::FourToThree;
    const Case cases[] = {
        // No --scale: the largest multiple that fits 90 % of the usable area, 1 to 4.
        {0, kFourToThree, PixelSize{1280, 1024}, {960, 720}, false},   // 90 %: 1152x921
        {0, kFourToThree, PixelSize{1920, 1080}, {1280, 960}, false},  // 1728x972: 4 rows of 240
        {0, kFourToThree, PixelSize{3840, 2160}, {1280, 960}, false},  // at most 4
        {0, kFourToThree, PixelSize{800, 600}, {640, 480}, false},
        {0, kFourToThree, PixelSize{320, 240}, {320, 240}, false},     // at least 1
        {0, WindowAspect::Square, PixelSize{1280, 1024}, {960, 600}, false},
        {0, kFourToThree, std::nullopt, {640, 480}, false},
        // --scale N: as asked when it fits, else the largest multiple that does.
        {3, kFourToThree, PixelSize{1280, 1024}, {960, 720}, false},
        {4, kFourToThree, PixelSize{1280, 1024}, {1280, 960}, false},
        {5, kFourToThree, PixelSize{1280, 1024}, {1280, 960}, true},
        {16, kFourToThree, PixelSize{1280, 1024}, {1280, 960}, true},
        {5, WindowAspect::Square, PixelSize{1280, 1024}, {1280, 800}, true},
        {2, kFourToThree, PixelSize{300, 200}, {266, 200}, true},     // not even 1 fits
        {5, kFourToThree, std::nullopt, {1600, 1200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " on " +
                     (c.usable ? std::to_string(c.usable->width) + "x" + std::to_string(c.usable->height)
                               : std::string("an unknown screen")));
        const StartingSize start = startingWindowSize(c.scale, c.aspect, c.usable);
        EXPECT_EQ(start.size, c.expected);
        EXPECT_EQ(!start.clampedNotice.empty(), c.clamped) << start.clampedNotice;
    }
    const std::string notice = startingWindowSize(5, kFourToThree, PixelSize{1280, 1024}).clampedNotice;
    EXPECT_EQ(notice, "foodweb: --scale 5 (1600x1200) does not fit the screen's usable 1280x1024; "
                      "the window opens at 1280x960");
}

// What each source pixel weighs in all the output pixels, in output pixels.
std::vector<double> weightPerSource(const FrameScaler::AxisTaps& axis, int sourceCount) {
    std::vector<double> weight(static_cast<std::size_t>(sourceCount), 0.0);
    for (const FrameScaler::Tap& tap : axis.taps) {
        weight[static_cast<std::size_t>(tap.source)] += double(tap.weight) / FrameScaler::kWeightOne;
    }
    return weight;
}

TEST(FrameScaler, SharpTapsGiveEverySourcePixelTheSameWeightAndBlendAtMostOnePixelBetweenTwo) {
    // Two source pixels over three: the middle output pixel is half of each.
    const FrameScaler::AxisTaps small = FrameScaler::coverageTaps(2, 3);
    ASSERT_EQ(small.offsets, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(small.taps[0].source, 0);
    EXPECT_EQ(small.taps[0].weight, FrameScaler::kWeightOne);
    EXPECT_EQ(small.taps[1].weight, FrameScaler::kWeightOne / 2);
    EXPECT_EQ(small.taps[2].source, 1);
    EXPECT_EQ(small.taps[2].weight, FrameScaler::kWeightOne / 2);
    EXPECT_EQ(small.taps[3].source, 1);

    struct Case {
        int sourceCount;
        int outputCount;
    };
    for (const Case c : {Case{200, 720}, Case{200, 700}, Case{320, 933}, Case{200, 1440}, Case{320, 1100},
                         Case{200, 960}}) {
        SCOPED_TRACE(std::to_string(c.sourceCount) + " over " + std::to_string(c.outputCount));
        const FrameScaler::AxisTaps axis = FrameScaler::coverageTaps(c.sourceCount, c.outputCount);
        int blended = 0;
        for (std::size_t i = 0; i + 1 < axis.offsets.size(); ++i) {
            const int taps = axis.offsets[i + 1] - axis.offsets[i];
            EXPECT_LE(taps, 2) << "output pixel " << i;
            blended += taps == 2;
        }
        // Every boundary between two source pixels that falls inside an
        // output pixel blends that one pixel, and no other pixel blends.
        int boundariesInside = 0;
        for (int boundary = 1; boundary < c.sourceCount; ++boundary) {
            boundariesInside += boundary * c.outputCount % c.sourceCount != 0;
        }
        EXPECT_EQ(blended, boundariesInside);
        const double expected = double(c.outputCount) / c.sourceCount;
        for (double weight : weightPerSource(axis, c.sourceCount)) {
            EXPECT_NEAR(weight, expected, 1e-3);
        }
    }
}

TEST(FrameScaler, NearestTapsTakeThePixelUnderEachCentre) {
    const FrameScaler::AxisTaps thrice = FrameScaler::nearestTaps(2, 6);
    std::vector<int> sources;
    for (const FrameScaler::Tap& tap : thrice.taps) {
        sources.push_back(tap.source);
    }
    EXPECT_EQ(sources, (std::vector<int>{0, 0, 0, 1, 1, 1}));
    // 200 rows over 720: centres at 0.5 / 3.6 ... the 4th output row (3.5 / 3.6) is still row 0.
    const FrameScaler::AxisTaps uneven = FrameScaler::nearestTaps(200, 720);
    EXPECT_EQ(uneven.taps[3].source, 0);
    EXPECT_EQ(uneven.taps[4].source, 1);
}

TEST(FrameScaler, RedrawsOnlyTheRowsOfChangedBandsWithTheirShareOfEachSourceRow) {
    Palette palette{};
    palette[1] = {63, 63, 63};
    ScreenMemory pixels{};
    FrameScaler scaler;
    scaler.configure({640, 480}, WindowScaling::Sharp);
    FrameScaler::RowSpan span = scaler.update(pixels, palette);
    EXPECT_EQ(span.first, 0);
    EXPECT_EQ(span.end, 480);
    EXPECT_TRUE(scaler.update(pixels, palette).empty()) << "nothing changed";

    // Band 1 is source rows 8 to 15, output rows 19.2 to 38.4 at 2.4 a row.
    std::fill_n(pixels.begin() + 8 * kScreenWidth, 8 * kScreenWidth, std::uint8_t{1});
    FrameChange change;
    change.bands = 1u << 1;
    change.palette = false;
    scaler.noteChange(change);
    span = scaler.update(pixels, palette);
    EXPECT_EQ(span.first, 19);
    EXPECT_EQ(span.end, 39);
    // Row 19 is 0.2 black (source row 7) and 0.8 white: 0.8 * 255 = 204.
    EXPECT_EQ(scaler.row(19)[0], 0xFFCCCCCCu);
    EXPECT_EQ(scaler.row(20)[639], 0xFFFFFFFFu);
    EXPECT_EQ(scaler.row(37)[0], 0xFFFFFFFFu);
    // Row 38 is 0.4 white (source row 15) and 0.6 black: 102.
    EXPECT_EQ(scaler.row(38)[0], 0xFF666666u);
    EXPECT_EQ(scaler.row(39)[0], 0xFF000000u);

    change.bands = 0;
    change.palette = true;
    scaler.noteChange(change);
    span = scaler.update(pixels, palette);
    EXPECT_EQ(span.first, 0);
    EXPECT_EQ(span.end, 480) << "a palette change redraws everything";
}

}  // namespace
}  // namespace foodweb
