// Row order of the raster: plain and the four interlace passes, the run on
// below the image after the last pass, and when the raster is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlacementOf.h"
#include "gif/RasterWriter.h"
#include "host/Screen.h"

namespace foodweb {
namespace {

// The screen as the raster's buffer.
IndexedPixels pixelsOf(ScreenMemory& screen) { return {screen.data(), kScreenWidth, kScreenHeight, kScreenWidth}; }

constexpr int kColumn = 5;

ImagePlacement oneColumn(int top, int height, bool interlaced) {
    ImagePlacement placement;
    placement.left = kColumn;
    placement.top = static_cast<std::int16_t>(top);
    placement.right = kColumn + 1;
    placement.bottom = static_cast<std::int16_t>(top + height);
    placement.interlaced = interlaced;
    return placement;
}

// The rows an image one pixel wide visits, in order, read back from the
// screen: its `height` rows and `extra` surplus rows after them, or fewer
// when the raster is done first. Pixel i has the value i + 1.
std::vector<int> rowsVisited(int top, int height, bool interlaced, int extra = 0) {
    ScreenMemory screen{};
    RasterWriter raster(pixelsOf(screen), oneColumn(top, height, interlaced), 0);
    int emitted = 0;
    for (; emitted < height + extra && !raster.imageDone(); ++emitted) {
        raster.emitPixel(emitted + 1);
    }
    std::vector<int> rows(static_cast<std::size_t>(emitted), -1);
    for (int row = 0; row < kScreenHeight; ++row) {
        const int value = screen[static_cast<std::size_t>(row * kScreenWidth + kColumn)];
        if (value != 0) {
            rows[static_cast<std::size_t>(value - 1)] = row;
        }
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

TEST(RasterWriter, CountsTheRowsItVisitsDownToTheFoot) {
    struct Case {
        int top;
        int height;
        bool interlaced;
        int rows;
    };
    const Case cases[] = {
        {84, 32, false, 116},   // rows 84-199
        {198, 10, false, 2},
        {0, 200, false, 200},
        {30, 28, true, 99},     // passes 1-3: 4 + 3 + 7 rows; then 31, 33, ... 199: 85
        {50, 1, true, 76},      // row 50, then 51, 53, ... 199
        {190, 10, true, 10},    // 190, 198; 194; 192, 196; 191, 193, ... 199
        // Done in a pass before the last, from which a string may take the
        // raster on to the next pass: row 202 of the first, row 203 of the
        // second.
        {170, 60, true, 0},
        {199, 5, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RasterWriter::rowsToTheFoot(oneColumn(c.top, c.height, c.interlaced), kScreenHeight), c.rows)
            << "top " << c.top << " height " << c.height << (c.interlaced ? " interlaced" : "");
    }
}

// How many pixels an image one pixel wide at `top` emits before one lands
// in screen row 0, or -1 when the raster is done first.
int pixelsBeforeRowZero(int top, int height) {
    ScreenMemory screen{};
    RasterWriter raster(pixelsOf(screen), oneColumn(top, height, false), 0);
    for (int emitted = 0; emitted <= 65536 && !raster.imageDone(); ++emitted) {
        raster.emitPixel(1);
        if (screen[kColumn] != 0) {
            return emitted;
        }
    }
    return -1;
}

TEST(RasterWriter, IsDoneOnlyBelowTheScreenWithRowsWrappingAt16Bits) {
    // After row 32766 comes row 32767, below the screen.
    EXPECT_EQ(pixelsBeforeRowZero(32766, 3), -1);
    // After row 32767 comes -32768: above the screen, not below it, and
    // the raster goes on down to row 0.
    EXPECT_EQ(pixelsBeforeRowZero(32767, 3), 32769);
    EXPECT_EQ(pixelsBeforeRowZero(-2, 3), 2);
}

TEST(RasterWriter, DropsPixelsOutsideTheScreen) {
    ScreenMemory screen{};
    ImagePlacement placement;
    placement.left = -2;
    placement.top = 199;
    placement.right = 323;  // 325 pixels wide
    placement.bottom = 201;
    RasterWriter raster(pixelsOf(screen), placement, 0);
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
        // Narrow images whose rows lie whole on the screen, copied a run of
        // rows at a time: rows of each copy's length, down past the foot.
        {3, 10, 1, 300, false},  {0, 0, 3, 200, false},   {311, 20, 5, 200, false}, {40, 150, 8, 60, false},
        {7, 1, 13, 100, false},  {312, 2, 8, 180, false}, {0, 190, 16, 20, false},  {100, 0, 17, 40, false},
        {9, 4, 8, 60, true},
    };
    for (const Case& c : cases) {
        const ImagePlacement placement = giftest::placementOf(c.left, c.top, c.width, c.height, c.interlaced);
        ScreenMemory byPixel{};
        ScreenMemory byRun{};
        RasterWriter pixelWriter(pixelsOf(byPixel), placement, 0);
        RasterWriter runWriter(pixelsOf(byRun), placement, 0);
        std::vector<std::uint8_t> string;
        for (int length = 1; length < 700; length = length * 3 / 2 + 1) {
            string.assign(static_cast<std::size_t>(length), 0);
            for (int i = 0; i < length; ++i) {
                string[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length + i);
                pixelWriter.emitPixel(string[static_cast<std::size_t>(i)]);
            }
            runWriter.emitPixels(string.data(), length);
            // Both stand at the same place: the next strings land alike.
            ASSERT_TRUE(byRun == byPixel) << c.left << "," << c.top << " length " << length;
            ASSERT_EQ(runWriter.imageDone(), pixelWriter.imageDone());
        }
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
        const ImagePlacement placement = giftest::placementOf(c.left, 3, c.width, 2);
        RasterWriter raster(pixelsOf(screen), placement, 9);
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
