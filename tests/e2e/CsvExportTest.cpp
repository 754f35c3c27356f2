// --csv: the population series of a scripted run, row by row, against a
// small model of the food web kept by the test itself.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk, which the LF check relies on. A file that can't
// be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Thrown by rounded() in the middle of a step and caught in Model::steps().
struct Overflow : std::runtime_error {
    Overflow() : std::runtime_error("Overflow") {}
};

// Nearest integer, ties to even, and the 16-bit range.
int rounded(double value) {
    // The range is tested after rounding: 32767.49 becomes 32767 and passes, while 32767.5 goes to
    // the even 32768 and throws.
    const double nearest = std::nearbyint(value);
    if (nearest < -32768 || nearest > 32767) {
        throw Overflow();
    }
    return static_cast<int>(nearest);
}

// The Basic Setup web: Rabbit eats Grass (appetite 15), Fox eats Rabbit
// (150), species 3 "eats" Grass with appetite 0. Keys are added to the
// script and played on the model at once; every drawing of the graph adds
// the row the CSV must hold.
class Model {
public:
    // Species 3 and graphOnly_ are not reset here, so a second setup keeps the count, the birth
    // rate and the hidden panel left by the first.
    void basicSetup() {
        keys += "1{Enter}";
        ++setup_;
        generation_ = 0;
        population_[0] = 3000;
        population_[1] = 375;
        population_[2] = 4;
        birthRate_[1] = 70;
        birthRate_[2] = 10;
        deathRate_[1] = 1;
        deathRate_[2] = 1;
        sunlight_ = 3100;
        plot();
    }
    void sunlight(int tens) {
        keys += "{repeat " + std::to_string(std::abs(tens)) + (tens < 0 ? " -}" : " +}");
        // The floor is applied once for the whole batch, which equals applying it per key because
        // a batch moves in one direction: 3130 with -320 gives -70, hence 0.
        sunlight_ = std::max(0, sunlight_ + 10 * tens);
    }
    // Steps until the count is reached or a step overflows; true when one did.
    bool steps(int count) {
        keys += "{repeat " + std::to_string(count) + " s}";
        for (int i = 0; i < count; ++i) {
            try {
                step();
            } catch (const Overflow&) {
                // The overflowing step adds no row. The script already holds all the requested
                // presses; those after the overflow have no counterpart in the model.
                return true;
            }
            plot();
        }
        return false;
    }
    // The whole edit adds a single row, however many + keys it types.
    void raiseBirthRate(int species, int by) {
        keys += "b" + std::to_string(species) + "{Enter}b{Enter}{repeat " + std::to_string(by) + " +}q";
        birthRate_[species] += by;
        plot();
    }
    void graphOnly() {
        keys += "g";
        graphOnly_ = true;
    }
    void toMenu() { keys += "q"; }

    std::string keys;
    std::string expectedCsv = "setup,generation,sunlight,Grass,Rabbit,Fox,species3\n";

private:
    // Every intermediate result is rounded, and consumers run in order on counts already changed
    // in this step, so neither may be rearranged. First step of Basic Setup: Grass 3000 + 310 +
    // 100 = 3410; Rabbit 375 + 47.74 = 423, Grass 3410 - 317.25 = 3093, Rabbit 423 - 42.3 = 381;
    // Fox 4 + 0.762 = 5, Rabbit 381 - 37.5 = 344, Fox 5 - 0.5 = 4.
    void step() {
        population_[0] = rounded(population_[0] + sunlight_ / 10.0 - (3000 - sunlight_));
        const int prey[4] = {0, 0, 1, 0};
        const int appetite[4] = {0, 15, 150, 0};
        for (int consumer = 1; consumer <= 3; ++consumer) {
            int& eater = population_[consumer];
            int& eaten = population_[prey[consumer]];
            // Prey of exactly 10 neither halves the eater nor feeds births, but is still eaten
            // from.
            if (eaten < 10) {
                eater = rounded(eater / 2.0);
            }
            if (eaten >= 0) {
                if (eaten > 10) {
                    eater = rounded(eater + eaten * double(birthRate_[consumer]) / 5000);
                }
                eaten = rounded(eaten - appetite[consumer] * double(eater) / 20);
            }
            // Negative prey is reset before the next consumer sees it, so Grass driven below zero
            // by lack of sunlight already reads 10 for species 3.
            if (eaten < 0) {
                eaten = 10;
            }
            eater = rounded(eater - eater * double(deathRate_[consumer]) / 10);
        }
        ++generation_;
    }

    // The graph's row; then, with the panel shown, the population checks.
    void plot() {
        // Generation 1004 gives 320.28, rounded to 320, and stays; 1005 gives 320.6, rounded to
        // 321, and restarts at 0 before its row is written.
        if (std::nearbyint(generation_ * double(0.32f) - 1) > 320) {
            generation_ = 0;
        }
        std::ostringstream row;
        row << setup_ << ',' << generation_ << ',' << sunlight_;
        for (const int population : population_) {
            row << ',' << population;
        }
        expectedCsv += row.str() + "\n";
        // The limits apply after the row is recorded, so the CSV shows the raw counts and only the
        // next step starts from the limited ones.
        if (!graphOnly_) {
            for (int& population : population_) {
                population = population < 0 ? 10 : std::min(population, 20000);
            }
        }
    }

    int setup_ = 0;
    int generation_ = 0;
    int sunlight_ = 0;
    bool graphOnly_ = false;
    int population_[4] = {};
    int birthRate_[4] = {};
    int deathRate_[4] = {};
};

using CsvExport = HeadlessRun;

TEST_F(CsvExport, HoldsOneRowPerPlottedPointUpToTheOverflowThatEndsTheRun) {
    Model model;
    model.basicSetup();
    model.steps(3);
    model.sunlight(+3);
    model.steps(1);
    model.sunlight(-320);  // down to 0: the crash and refill of the panel
    model.steps(4);
    model.sunlight(+300);
    model.raiseBirthRate(3, 5);
    model.steps(2);
    model.graphOnly();
    model.steps(3);
    model.toMenu();
    model.basicSetup();
    // Each step now adds 500 + 2000 = 2500 to Grass before grazing. graphOnly_ is still set, so
    // the cap of 20000 does not hold it back.
    model.sunlight(+190);  // 5000: Grass outgrows 16 bits unchecked
    ASSERT_TRUE(model.steps(40)) << "the model never overflowed";

    program.writeFile("keys.txt", afterTitleScreens(model.keys));
    const RunResult result = program.run({"--headless", "--keys-file", "keys.txt", "--csv", "series.csv"});
    EXPECT_EQ(result.exitStatus, 1) << "the Overflow end\n" << result.standardError;
    EXPECT_NE(result.standardError.find("Overflow"), std::string::npos) << result.standardError;

    std::istringstream actual(readFile(program.file("series.csv")));
    std::istringstream expected(model.expectedCsv);
    int rowNumber = 0;
    for (std::string expectedRow, actualRow; std::getline(expected, expectedRow); ++rowNumber) {
        ASSERT_TRUE(std::getline(actual, actualRow)) << "the file ends before row " << rowNumber;
        EXPECT_EQ(actualRow, expectedRow) << "row " << rowNumber;
    }
    // The loop stops at the last expected row, so surplus rows need their own check.
    std::string extra;
    EXPECT_FALSE(std::getline(actual, extra)) << "row " << rowNumber << " is one too many: " << extra;
    // getline drops the line feed, so only this whole-file comparison notices a missing final one.
    EXPECT_EQ(readFile(program.file("series.csv")), model.expectedCsv) << "LF line ends, nothing else";
}

TEST_F(CsvExport, ReplacesALinkAtItsPathInsteadOfWritingThroughIt) {
    program.writeFile("elsewhere.txt", "kept\n");
    // The relative target resolves beside the link itself, so writing through it would change
    // elsewhere.txt.
    fs::create_symlink("elsewhere.txt", program.file("series.csv"));
    EXPECT_EQ(program.run({"--headless", "--keys", afterTitleScreens("1{Enter}"), "--csv", "series.csv"}).exitStatus,
              3);
    EXPECT_EQ(readFile(program.file("elsewhere.txt")), "kept\n");
    EXPECT_FALSE(fs::is_symlink(program.file("series.csv")));
    EXPECT_EQ(readFile(program.file("series.csv")),
              "setup,generation,sunlight,Grass,Rabbit,Fox,species3\n1,0,3100,3000,375,4,0\n");
}

// /dev/full accepts being opened but fails writes for lack of space, so the error arises while
// writing. The exact comparison also fixes the order: the script's end is reported first, then the
// CSV failure.
TEST_F(CsvExport, AFailedWriteIsReportedInOneLineAndTurnsTheStatusIntoAFailure) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full to fail the writes";
    }
    const RunResult result =
        program.run({"--headless", "--keys", afterTitleScreens("1{Enter}s"), "--csv", "/dev/full"});
    EXPECT_EQ(result.exitStatus, 1) << "instead of 3, the script's end";
    EXPECT_EQ(result.standardError, std::string(kScriptEndedLine) + "foodweb: --csv: /dev/full: No space left on device\n");
}

}  // namespace
}  // namespace foodweb::e2e
