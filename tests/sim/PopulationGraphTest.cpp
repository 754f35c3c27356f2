/*
 * Checks the pixels that drawPopulationGraph leaves in the console's screen memory. Tests fill an
 * ecosystem, draw it once or several times, then read back which columns or rows hold a colour.
 * The generation chooses the columns and a value chooses its row, while drawing order decides who
 * wins a shared pixel: axes first, then sunlight, then the species by rising number. Drawing can
 * also change the ecosystem, since a generation of 1005 is reset to 0 on the way.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>

#include "sim/PopulationGraph.h"
#include "support/FakeHost.h"

namespace foodweb {
namespace {

using testing::FakeHost;

// Species 0 is drawn in this colour too, so tests tell the axes from it by position or by keeping
// it off the screen.
constexpr std::uint8_t kAxis = 100;
constexpr std::uint8_t kSunlight = 50;

class PopulationGraph : public ::testing::Test {
protected:
    PopulationGraph() { console.setGraphicsMode(); }

    std::uint8_t pixel(int x, int y) const {
        return console.screenMemory()[static_cast<std::size_t>(y * kScreenWidth + x)];
    }
    // The columns of row y that hold the colour.
    std::vector<int> columnsIn(int y, std::uint8_t colour) const {
        std::vector<int> columns;
        for (int x = 0; x < kScreenWidth; ++x) {
            if (pixel(x, y) == colour) {
                columns.push_back(x);
            }
        }
        return columns;
    }
    // The rows that hold the colour anywhere.
    std::vector<int> rowsWith(std::uint8_t colour) const {
        std::vector<int> rows;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (pixel(x, y) == colour) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }
    // Sunlight only, with species 0 moved out of sight (a negative
    // population far below the screen).
    void drawSunlightAt(std::int16_t generation, std::int16_t sunlight) {
        console.clearScreen();
        web.generation = generation;
        web.sunlight = sunlight;
        web.lastSpecies = 0;
        // Row 190 + 30000 x 0.02 = 790 lies far below the last row, 199.
        web.population(0) = -30000;
        drawPopulationGraph(console, web);
    }

    FakeHost host;
    Console console{host};
    std::unique_ptr<Ecosystem> ecosystem = std::make_unique<Ecosystem>();
    Ecosystem& web = *ecosystem;
};

TEST(GraphScales, AreTheSinglePrecisionNeighboursOfTheirDecimals) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(kGraphXScale)), 0x3EA3D70Au);
    // The scales are 0.32 and 0.02 as single precision stores them, slightly too small. Comparing
    // with == is exact because a 23-bit integer divided by a power of two has an exact double
    // value.
    EXPECT_EQ(kGraphXScale, 5368709.0 / 16777216.0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(kGraphYScale)), 0x3CA3D70Au);
    EXPECT_EQ(kGraphYScale, 5368709.0 / 268435456.0);
}

TEST_F(PopulationGraph, DrawsBothAxesInColourHundred) {
    drawSunlightAt(500, -30000);
    for (int x = 1; x < kScreenWidth; ++x) {
        ASSERT_EQ(pixel(x, 191), kAxis) << "x " << x;
    }
    for (int y = 1; y <= 191; ++y) {
        ASSERT_EQ(pixel(1, y), kAxis) << "y " << y;
    }
    EXPECT_EQ(pixel(0, 191), 0);
    EXPECT_EQ(pixel(1, 0), 0);
    EXPECT_EQ(pixel(2, 190), 0);
}

TEST_F(PopulationGraph, PlacesGenerationsThreeOrFourToAColumn) {
    // The segment ends at generation x 0.32, rounded, and starts one column to the left.
    // Generation 5 gives 1.6, so 2, and fills columns 1 and 2; 999 gives 319.68, so 320, and only
    // 319 is visible; 1002 gives 321 and shows nothing.
    const struct {
        std::int16_t generation;
        std::vector<int> columns;  // of the sunlight segment on its row
    } cases[] = {
        {0, {0}},        {1, {0}},          {2, {0, 1}},       {4, {0, 1}},       {5, {1, 2}},
        {7, {1, 2}},     {8, {2, 3}},       {10, {2, 3}},      {11, {3, 4}},      {14, {3, 4}},
        {998, {318, 319}}, {999, {319}},    {1001, {319}},     {1002, {}},        {1004, {}},
    };
    for (const auto& c : cases) {
        drawSunlightAt(c.generation, 3100);
        // The segment covers the vertical axis where it reaches column 1.
        EXPECT_EQ(columnsIn(128, kSunlight), c.columns) << "generation " << c.generation;
        EXPECT_EQ(web.generation, c.generation) << "no wrap before 1005";
    }
}

TEST_F(PopulationGraph, PlacesValuesOnTheirRows) {
    // The row is 190 - value x 0.02, rounded. As the stored scale is slightly below 0.02, 75 gives
    // just over 188.5 and lands on 189, where an exact 0.02 would tie and round to the even 188.
    // Rows outside 0 to 199 are not drawn: 9526 gives -0.52, so -1.
    const struct {
        std::int16_t value;
        std::vector<int> rows;
    } cases[] = {
        {0, {190}},    {25, {190}},   {-25, {190}},  {75, {189}},   {375, {183}},  {-75, {191}},
        {-26, {191}},  {3000, {130}}, {3100, {128}}, {9525, {0}},   {-475, {199}}, {9526, {}},
        {20000, {}},   {-476, {}},    {32767, {}},   {-32768, {}},
    };
    for (const auto& c : cases) {
        drawSunlightAt(300, c.value);
        EXPECT_EQ(rowsWith(kSunlight), c.rows) << "value " << c.value;
    }
}

TEST_F(PopulationGraph, ColoursSpeciesByTheLowByteOfHundredTimesIdPlusHundred) {
    EXPECT_EQ(graphSpeciesColour(0), 100);
    EXPECT_EQ(graphSpeciesColour(3), 400);
    EXPECT_EQ(graphSpeciesColour(100), 10100);
    // The indexes the title picture's colour map reserves for the graph.
    EXPECT_EQ(kGraphSeriesIndexes, (std::array<std::uint8_t, 5>{50, 100, 200, 44, 144}));

    // Species 0-4 spread out in rows 180, 170, ..., with lastSpecies 4.
    web.generation = 100;
    web.sunlight = -30000;
    web.lastSpecies = 4;
    // These are 100 x id + 100 cut to one byte: 300 - 256 = 44, 400 - 256 = 144, 500 - 256 = 244.
    const std::uint8_t expected[] = {100, 200, 44, 144, 244};
    for (std::int16_t species = 0; species <= 4; ++species) {
        web.population(species) = static_cast<std::int16_t>(500 * (species + 1));
    }
    web.population(5) = 3000;  // beyond lastSpecies: not drawn
    drawPopulationGraph(console, web);
    // Column 1 is the axis, in species 0's colour.
    for (int species = 0; species <= 4; ++species) {
        const int y = 190 - 10 * (species + 1);
        // Generation 100 gives 100 x 0.32 = 32, so each segment covers columns 31 and 32. Species
        // 0 counts a third pixel because the axis shares its colour.
        EXPECT_EQ(columnsIn(y, expected[species]).back(), 32) << "species " << species;
        EXPECT_EQ(columnsIn(y, expected[species]).size(), species == 0 ? 3u : 2u) << "species " << species;
        EXPECT_EQ(pixel(31, y), expected[species]) << "species " << species;
    }
    EXPECT_EQ(columnsIn(130, 100), std::vector<int>{1}) << "species 5";
}

TEST_F(PopulationGraph, RightAfterTheSetupSpeciesThreeCoversFox) {
    applyBasicSetup(web);
    drawPopulationGraph(console, web);
    EXPECT_EQ(pixel(0, 128), kSunlight);
    EXPECT_EQ(pixel(0, 130), 100);  // Grass 3000
    EXPECT_EQ(pixel(0, 183), 200);  // Rabbit 375
    // Fox at 4 rises only 0.08 of a row, so it rounds to row 190 like species 3, and the higher
    // number is drawn later.
    EXPECT_EQ(pixel(0, 190), 144);  // species 3 at 0, drawn over Fox at 4
    EXPECT_EQ(pixel(1, 190), kAxis);
    EXPECT_EQ(pixel(1, 128), kAxis);
}

TEST_F(PopulationGraph, LaterSpeciesAndAxesCoverEarlierPixels) {
    applyBasicSetup(web);
    web.generation = 1;
    web.population(0) = 3093;  // 128.14: Grass covers the sunlight
    web.population(1) = 344;
    drawPopulationGraph(console, web);
    EXPECT_EQ(pixel(0, 128), 100);
    EXPECT_EQ(pixel(0, 183), 200);

    // Generation 5 puts segments into column 1; the next drawing's axis
    // covers them again.
    web.generation = 5;
    drawPopulationGraph(console, web);
    EXPECT_EQ(pixel(1, 128), 100);
    EXPECT_EQ(pixel(2, 128), 100);
    // Generation 8 rounds 2.56 to 3 and covers columns 2 and 3, which leaves column 1 to the axis.
    web.generation = 8;
    drawPopulationGraph(console, web);
    EXPECT_EQ(pixel(1, 128), kAxis);
    EXPECT_EQ(pixel(2, 128), 100);
    EXPECT_EQ(pixel(3, 128), 100);
}

TEST_F(PopulationGraph, WrapsAfterGeneration1005BeforeTheSpeciesSegments) {
    applyBasicSetup(web);
    // 1005 x 0.32 = 321.6 puts the sunlight at columns 321 and 322. The reset to 0 comes next, so
    // the species in the same drawing start again at column 0.
    web.generation = 1005;
    drawPopulationGraph(console, web);
    EXPECT_EQ(web.generation, 0);
    EXPECT_EQ(rowsWith(kSunlight), std::vector<int>{}) << "x1 321 is off the screen";
    EXPECT_EQ(pixel(0, 130), 100);
    EXPECT_EQ(pixel(0, 183), 200);
    EXPECT_EQ(pixel(0, 190), 144);
}

}  // namespace
}  // namespace foodweb
