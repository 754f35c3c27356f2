#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

constexpr std::uint8_t kAxis = 100;
constexpr std::uint8_t kSunlight = 50;
constexpr std::uint8_t kGrass = 100;
constexpr std::uint8_t kRabbit = 200;
constexpr std::uint8_t kFox = 44;
constexpr std::uint8_t kSpecies3 = 144;

std::string steps(int count) { return std::string(static_cast<std::size_t>(count), 's'); }

// The columns right of the vertical axis that hold anything but colour 0.
std::vector<int> drawnColumns(const IndexedImage& image, int y) {
    std::vector<int> columns;
    for (int x = 0; x < image.width; ++x) {
        if (x != 1 && image.at(x, y) != 0) {
            columns.push_back(x);
        }
    }
    return columns;
}

using PopulationGraphRun = HeadlessRun;

TEST_F(PopulationGraphRun, RightAfterTheSetupDrawsColumnZero) {
    play("1{Enter}");
    const IndexedImage shot = program.screenshot();
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    ASSERT_EQ(shot.palette.size(), 256u);
    // Text rows 17 (y 128-135) and 23 (y 176-183) hold no text.
    EXPECT_EQ(shot.at(0, 128), kSunlight);
    EXPECT_EQ(shot.at(0, 130), kGrass);
    EXPECT_EQ(shot.at(0, 183), kRabbit);
    EXPECT_EQ(shot.at(0, 190), kSpecies3) << "species 3 at 0 covers Fox at 4";
    for (int x = 1; x < 320; ++x) {
        ASSERT_EQ(shot.at(x, 191), kAxis) << x;
    }
    for (int y = 88; y <= 190; ++y) {  // below the panel's text
        ASSERT_EQ(shot.at(1, y), kAxis) << y;
    }
    EXPECT_EQ(drawnColumns(shot, 128), std::vector<int>{0});
}

TEST_F(PopulationGraphRun, AfterTheFirstStepGrassCoversTheSunlight) {
    play("1{Enter}s");
    const IndexedImage shot = program.screenshot();
    EXPECT_EQ(shot.at(0, 128), kGrass);
    EXPECT_EQ(shot.at(0, 130), kGrass) << "generation 0's segment stays";
    EXPECT_EQ(shot.at(0, 183), kRabbit);
    EXPECT_EQ(shot.at(0, 190), kSpecies3);
}

TEST_F(PopulationGraphRun, FoxStaysHiddenUnderSpeciesThree) {
    play("1{Enter}g" + steps(400));
    const IndexedImage shot = program.screenshot();
    for (int x = 0; x < 320; ++x) {
        for (int y = 0; y < 200; ++y) {
            ASSERT_NE(shot.at(x, y), kFox) << x << ", " << y;
        }
    }
    EXPECT_EQ(drawnColumns(shot, 190).back(), 128) << "generation 400 ends in column 128";
}

TEST_F(PopulationGraphRun, TheSweepEndsInColumn319AndWrapsAfter1005) {
    // Graph only, so that no text covers the pixels; "g" clears just before
    // the last step, so the screenshot holds that step's drawing alone.
    // Sunlight 3100 lies on y 128, which no population reaches by then.
    const struct {
        int generation;
        std::vector<int> sunlightColumns;
    } cases[] = {
        {998, {318, 319}}, {999, {319}}, {1001, {319}}, {1002, {}}, {1004, {}},
        {1005, {}},  // x1 321: the sweep ends, off the screen
    };
    for (const auto& c : cases) {
        play("1{Enter}g" + steps(c.generation - 1) + "gs");
        const IndexedImage shot = program.screenshot();
        EXPECT_EQ(drawnColumns(shot, 128), c.sunlightColumns) << "generation " << c.generation;
        EXPECT_EQ(shot.at(0, 190), c.generation == 1005 ? kSpecies3 : 0)
            << "generation " << c.generation << ": species segments in column 0 only at the wrap";
    }

    // Redrawn after the rate editor, the wrapped graph stands at generation 0.
    play("1{Enter}g" + steps(1005) + "gb1{Enter}{Enter}q");
    EXPECT_EQ(drawnColumns(program.screenshot(), 128), std::vector<int>{0});
}

TEST_F(PopulationGraphRun, ThePanelShowsGenerationZeroOverTheOldDigits) {
    play("1{Enter}" + steps(1005));
    EXPECT_EQ(program.textDump()[2], "| +/- Change sunlight   |  0004         ");
    play("1{Enter}" + steps(1006));
    EXPECT_EQ(program.textDump()[2], "| +/- Change sunlight   |  1004         ");
}

}  // namespace
}  // namespace foodweb::e2e
