#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

const std::string kBlankRow(40, ' ');
const std::string kAxisRow = "#" + std::string(39, ' ');  // the vertical axis runs through column 1

std::string padded(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

std::string repeated(const std::string& keys, int times) {
    std::string script;
    for (int i = 0; i < times; ++i) {
        script += keys;
    }
    return script;
}

const std::vector<std::string> kHeaderRows = {
    padded("+=======================+=============+"),
    padded("| s   Step  G graph     | GENERATION"),
    padded("| +/- Change sunlight   |  0"),
    padded("| B   Birth/Death rates |"),
    padded("+-----------------------+=============+"),
};

using SimulationScreen = HeadlessRun;

TEST_F(SimulationScreen, AfterTheSetupShowsTheHeaderAndThePanel) {
    EXPECT_EQ(play("1{Enter}").exitStatus, 3);
    const std::vector<std::string> screen = program.textDump();
    for (std::size_t row = 0; row < kHeaderRows.size(); ++row) {
        EXPECT_EQ(screen[row], kHeaderRows[row]) << "row " << row + 1;
    }
    EXPECT_EQ(screen[5], padded("SUN : 3100"));
    EXPECT_EQ(screen[6], padded("Grass : 3000"));
    EXPECT_EQ(screen[7], padded("Rabbit : 375"));
    EXPECT_EQ(screen[8], padded("Fox : 4"));
    EXPECT_EQ(screen[9], kAxisRow) << "row 10 is empty";
}

TEST_F(SimulationScreen, UpperCaseLettersAndOtherKeysDoNothing) {
    play("1{Enter}");
    const std::vector<std::string> before = program.textDump();
    play("1{Enter}GBSQx{F1}{Up} {Enter}");
    EXPECT_EQ(program.textDump(), before);
}

TEST_F(SimulationScreen, SunlightKeysRepaintRowSixWithoutClearingIt) {
    const struct {
        std::string keys;
        std::string row6;
    } cases[] = {
        {"+", "SUN : 3110"},
        // Pressed once the screen sits idle: the panel shows it a pass later.
        {"{wait}+", "SUN : 3110"},
        {"{wait}+{wait}-{wait}-", "SUN : 3090"},
        {"+-", "SUN : 3100"},
        {"--", "SUN : 3080"},
        // 100 down to 90 leaves the old third digit until the next loop head.
        {repeated("-", 300) + "s-", "SUN : 900"},
        // "-" at 0 is set back to 0 in the same pass.
        {repeated("-", 310) + "s-", "SUN : 0"},
        {repeated("+", 2966), "SUN : 32760"},
        // "+" at 32760 wraps below 0 and is set to 0; the old digits stay.
        {repeated("+", 2967), "SUN : 02760"},
        {repeated("+", 2967) + "s", "SUN : 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play("1{Enter}" + c.keys).exitStatus, 3);
        EXPECT_EQ(program.textDump()[5], padded(c.row6)) << c.keys.substr(0, 12) << "... (" << c.keys.size() << " keys)";
    }
}

TEST_F(SimulationScreen, StepShowsTheNextGenerationAndTheCompletion) {
    play("1{Enter}s");
    std::vector<std::string> screen = program.textDump();
    EXPECT_EQ(screen[2], padded("| +/- Change sunlight   |  1"));
    EXPECT_EQ(screen[5], padded("SUN : 3100"));
    EXPECT_EQ(screen[6], padded("Grass : 3093"));
    EXPECT_EQ(screen[7], padded("Rabbit : 344"));
    EXPECT_EQ(screen[8], padded("Fox : 4"));
    // The loop head's axis is drawn over the report's first cell.
    EXPECT_EQ(screen[9], padded("#omplete....  "));

    play("1{Enter}sss");
    screen = program.textDump();
    EXPECT_EQ(screen[2], padded("| +/- Change sunlight   |  3"));
    EXPECT_EQ(screen[6], padded("Grass : 3343"));
    EXPECT_EQ(screen[7], padded("Rabbit : 292"));
}

TEST_F(SimulationScreen, ACrashLineLeavesItsEndBesideTheSunlight) {
    // Fox's death rate 20 takes 5 foxes to -5 in the next step.
    play("1{Enter}b2{Enter}d{Enter}" + repeated("+", 19) + "qs");
    const std::vector<std::string> screen = program.textDump();
    EXPECT_EQ(screen[5], padded("SUN : 3100     H 2"));
    EXPECT_EQ(screen[8], padded("Fox : 10"));
}

TEST_F(SimulationScreen, GraphOnlyClearsAtOnceAndStaysForTheRestOfTheRun) {
    const std::vector<std::string> empty(25, kBlankRow);
    play("1{Enter}g");
    EXPECT_EQ(program.textDump(), empty) << "g clears and paints nothing";
    play("1{Enter}gs+-g");
    EXPECT_EQ(program.textDump(), empty) << "g again clears again";

    // A new setup after "q": only the graph, without header or panel.
    play("1{Enter}gq1{Enter}s");
    const std::vector<std::string> screen = program.textDump();
    for (int row = 0; row < 23; ++row) {
        EXPECT_EQ(screen[static_cast<std::size_t>(row)], kAxisRow) << "row " << row + 1;
    }
}

TEST_F(SimulationScreen, UncheckedGrowthEndsWithTheOverflowReport) {
    // Sunlight 5000 in graph-only mode: the 19th step overflows.
    const RunResult result = play("1{Enter}" + repeated("+", 190) + "g" + repeated("s", 19));
    EXPECT_EQ(result.exitStatus, 1);
    const std::string reportStart = "Overflow in module ZORV     at address ";
    EXPECT_EQ(result.standardError.rfind(reportStart, 0), 0u) << result.standardError;
    const std::vector<std::string> screen = program.textDump();
    // The step left the cursor on row 10: a new line, then the report
    // (longer than a row), then a new line and the failure end's line.
    EXPECT_EQ(screen[10], reportStart + result.standardError.substr(reportStart.size(), 1));
    EXPECT_EQ(screen[11], padded(result.standardError.substr(40, 8)));
    EXPECT_EQ(screen[13], padded("Hit any key to return to system"));

    // The same keys with the panel shown run on: Grass is capped each step.
    const RunResult capped = play("1{Enter}" + repeated("+", 190) + repeated("s", 19));
    EXPECT_EQ(capped.exitStatus, 3);
    EXPECT_EQ(program.textDump()[6], padded("Grass : 20000"));
}

}  // namespace
}  // namespace foodweb::e2e
