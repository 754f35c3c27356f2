// Row order of the raster: plain and the four interlace passes, the run on
// below the image after the last pass, and when the raster is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gif/RasterWriter.h"

namespace foodweb {
namespace {

// The rows an image one pixel wide visits, in order: its `height` rows and
// `extra` surplus rows after them, or fewer when the raster is done first.
std::vector<int> rowsVisited(int top, int height, bool interlaced, int extra = 0) {
    ScreenMemory screen{};
    ImagePlacement placement;
    placement.left = 5;
    placement.top = static_cast<std::int16_t>(top);
    placement.right = 6;
    placement.bottom = static_cast<std::int16_t>(top + height);
    placement.interlaced = interlaced;
    RasterWriter raster(screen, placement, 0);
    std::vector<int> rows;
    for (int i = 0; i < height + extra && !raster.imageDone(); ++i) {
        rows.push_back(raster.y());
        raster.emitPixel(1);
    }
    return rows;
}

struct RowOrderCase {
    int top;
    int height;
    bool interlaced;
    int extra;
    std::vector<int> rows;
};

TEST(RasterWriter, VisitsRowsInTheOrderOfThePasses) {
    const RowOrderCase cases[] = {
        {50, 3, false, 2, {50, 51, 52, 53, 54}},
        {0, 10, true, 0, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {50, 16, true, 0, {50, 58, 54, 62, 52, 56, 60, 64, 51, 53, 55, 57, 59, 61, 63, 65}},
        {50, 1, true, 2, {50, 51, 53}},  // passes 2-4 hold no row; then steps of 2 below
        {0, 3, true, 0, {0, 2, 1}},
        {50, 3, true, 2, {50, 52, 51, 53, 55}},
        {0, 5, true, 2, {0, 4, 2, 1, 3, 5, 7}},
        {190, 20, true, 0, {190, 198}},  // row 206 of the first pass ends it
        {195, 4, false, 10, {195, 196, 197, 198, 199}},
    };
    for (const RowOrderCase& c : cases) {
        EXPECT_EQ(rowsVisited(c.top, c.height, c.interlaced, c.extra), c.rows)
            << "top " << c.top << " height " << c.height << (c.interlaced ? " interlaced" : "");
    }
}

TEST(RasterWriter, AnInterlacedImageTallerThanTheScreenStopsInItsFirstPass) {
    std::vector<int> firstPass;
    for (int row = 0; row <= 192; row += 8) {
        firstPass.push_back(row);
    }
    EXPECT_EQ(rowsVisited(0, 240, true), firstPass);
}

TEST(RasterWriter, IsDoneOnlyBelowTheScreenWithRowsWrappingAt16Bits) {
    EXPECT_EQ(rowsVisited(32766, 3, false), (std::vector<int>{32766}));
    // From row 32767 the next row is -32768: above the screen, not below it.
    EXPECT_EQ(rowsVisited(32767, 3, false), (std::vector<int>{32767, -32768, -32767}));
    EXPECT_EQ(rowsVisited(-2, 3, false), (std::vector<int>{-2, -1, 0}));
}

TEST(RasterWriter, DropsPixelsOutsideTheScreen) {
    ScreenMemory screen{};
    ImagePlacement placement;
    placement.left = -2;
    placement.top = 199;
    placement.right = 323;  // 325 pixels wide
    placement.bottom = 201;
    RasterWriter raster(screen, placement, 0);
    for (int i = 0; i < 325; ++i) {
        raster.emitPixel(0x100 + (i & 0x7F));  // only the low 8 bits land
    }
    EXPECT_TRUE(raster.imageDone());
    for (int x = 0; x < kScreenWidth; ++x) {
        ASSERT_EQ(screen[static_cast<std::size_t>(199 * kScreenWidth + x)], (x + 2) & 0x7F) << x;
    }
    EXPECT_EQ(screen[0], 0);
}

TEST(RasterWriter, EmitsRunsExactlyAsPixelByPixel) {
    struct Case {
        int left, top, width, height;
        bool interlaced;
    };
    const Case cases[] = {
        {0, 0, 320, 200, false}, {-7, -3, 330, 9, true},  {300, 195, 41, 12, false}, {32760, 5, 20, 4, false},
        {5, 5, 0, 3, false},     {-40, 198, 3, 9, true},  {100, -32768, 7, 40, true},
    };
    for (const Case& c : cases) {
        ImagePlacement placement;
        placement.left = static_cast<std::int16_t>(c.left);
        placement.top = static_cast<std::int16_t>(c.top);
        placement.right = static_cast<std::int16_t>(c.left + c.width);
        placement.bottom = static_cast<std::int16_t>(c.top + c.height);
        placement.interlaced = c.interlaced;
        ScreenMemory byPixel{};
        ScreenMemory byRun{};
        RasterWriter pixelWriter(byPixel, placement, 0);
        RasterWriter runWriter(byRun, placement, 0);
        std::vector<std::uint8_t> string;
        for (int length = 1; length < 700; length = length * 3 / 2 + 1) {
            string.assign(static_cast<std::size_t>(length), 0);
            for (int i = 0; i < length; ++i) {
                string[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length + i);
                pixelWriter.emitPixel(string[static_cast<std::size_t>(i)]);
            }
            runWriter.emitPixels(string.data(), length);
            ASSERT_EQ(runWriter.x(), pixelWriter.x()) << c.left << "," << c.top << " length " << length;
            ASSERT_EQ(runWriter.y(), pixelWriter.y()) << c.left << "," << c.top << " length " << length;
            ASSERT_EQ(runWriter.imageDone(), pixelWriter.imageDone());
        }
        EXPECT_TRUE(byRun == byPixel) << c.left << "," << c.top;
    }
}

TEST(RasterWriter, WideStoresStayInsideTheImageRowAndAreClearedWhenDecodingStops) {
    struct Case {
        int left, width, x;  // x: the column reached before the wide store
        bool allowed;
    };
    const Case cases[] = {
        {0, 20, 12, true},    // the 8 bytes end at the image's right edge
        {0, 20, 13, false},   // they would pass it
        {300, 40, 312, true},  // they end at the screen's right edge
        {300, 40, 313, false},
        {-5, 30, 0, true},
        {-5, 30, 18, false},
    };
    for (const Case& c : cases) {
        ScreenMemory screen;
        screen.fill(9);
        ImagePlacement placement;
        placement.left = static_cast<std::int16_t>(c.left);
        placement.top = 3;
        placement.right = static_cast<std::int16_t>(c.left + c.width);
        placement.bottom = 5;
        RasterWriter raster(screen, placement, 9);
        for (int i = 0; i < c.x - c.left; ++i) {
            raster.emitPixel(1);
        }
        std::uint8_t* const span = raster.wideRowSpan(8);
        EXPECT_EQ(span != nullptr, c.allowed) << c.left << " " << c.x;
        if (span == nullptr) {
            continue;
        }
        const std::uint8_t string[8] = {2, 2, 2, 0, 0, 0, 0, 0};  // 3 pixels, then 5 bytes of padding
        std::copy(std::begin(string), std::end(string), span);
        raster.advanceOverWide(3, 8);
        raster.finish();
        const auto row = screen.begin() + 3 * kScreenWidth;
        EXPECT_EQ(std::count(row, row + kScreenWidth, 2), 3) << c.left << " " << c.x;
        EXPECT_EQ(std::count(row, row + kScreenWidth, 0), 0) << c.left << " " << c.x;
    }
}

}  // namespace
}  // namespace foodweb
