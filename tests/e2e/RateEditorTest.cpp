/*
 * Plays key scripts through the species rate editor in headless runs and compares whole 40-column
 * rows of the text dump with the expected screen. A script picks setup 1, opens the editor with
 * "b", answers the species and birth-or-death prompts, then changes the chosen rate with "+" and
 * "-". Both rates are on screen whichever one is chosen, so a change that reached the wrong one
 * would show. The last test plays the same session on WebModel and expects the program's panel to
 * agree with it.
 */
#include "E2eHarness.h"
#include "WebModel.h"

namespace foodweb::e2e {
namespace {

// The text may be at most 40 characters long: the subtraction is unsigned, so a longer one would
// ask for an enormous run of blanks.
std::string padded(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

// Takes screen rows counted from 1, both ends included, while the dump itself is indexed from 0:
// rows 3 to 8 are elements 2 to 7.
std::vector<std::string> rows(const std::vector<std::string>& screen, int first, int last) {
    return {screen.begin() + (first - 1), screen.begin() + last};
}

using RateEditor = HeadlessRun;

TEST_F(RateEditor, ShowsBothRatesAndChangesTheChosenOne) {
    const struct {
        std::string species;
        std::string answer;
        std::string keys;
        // A number of zero or more has a blank where the minus sign would stand, hence " 70" but
        // "-1". In the case with thirty "+", 70 climbs to 100 and the "-" brings it to 99, so the
        // shorter number must also wipe out the third digit.
        std::string birthRow;
        std::string deathRow;
    } cases[] = {
        {"1", "b", "", " 70", " 1"},
        {"1", "b", "+++-", " 72", " 1"},
        {"1", "d", "++", " 70", " 3"},
        {"2", "d", "-", " 10", " 0"},
        {"3", "b", "-", "-1", " 0"},       // below 0, with its sign
        {"3", "b", "-+", " 0", " 0"},      // the blank after the number covers the old digit
        {"1", "b", std::string(30, '+') + "-", " 99", " 1"},
        {"", "b", "+", " 1", " 0"},        // an empty line is species 0
        {"1", "  b  ", "+", " 71", " 1"},  // blanks around the answer are dropped
        {"1", "\"d\"", "+", " 70", " 2"},
        {"1", "B", "++", " 70", " 1"},     // neither rate: upper case, a word, nothing
        {"1", "D", "--", " 70", " 1"},
        {"1", "birth", "+", " 70", " 1"},
        {"1", "", "+-", " 70", " 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play("1{Enter}b" + c.species + "{Enter}" + c.answer + "{Enter}" + c.keys).exitStatus, 3);
        const std::vector<std::string> screen = program.textDump();
        const std::string label = "species '" + c.species + "' answer '" + c.answer + "' keys " + c.keys;
        // The answers stay on screen exactly as typed, with their blanks or quotes, even where the
        // editor trims them before comparing.
        EXPECT_EQ(screen[0], padded("Animal ID to Change: " + c.species)) << label;
        EXPECT_EQ(screen[1], padded("Birth or Death b/d : " + c.answer)) << label;
        EXPECT_EQ(rows(screen, 3, 8), (std::vector<std::string>{
                                          padded("Use + and - "), padded("Birth Rate:"), padded(c.birthRow),
                                          padded("Death Rate:"), padded(c.deathRow), std::string(40, ' ')}))
            << label;
    }
}

TEST_F(RateEditor, RefusesASpeciesOutsideTheTableAndAsksAgain) {
    for (const std::string species : {"101", "-1", "32767"}) {
        play("1{Enter}b" + species + "{Enter}1{Enter}b{Enter}+");
        // The refusal pushes the prompts down; rows 4 to 7 are written over them.
        EXPECT_EQ(rows(program.textDump(), 1, 7), (std::vector<std::string>{
                                                      padded("Animal ID to Change: " + species),
                                                      padded(""),
                                                      padded("Redo from start"),
                                                      padded("Birth Rate:o Change: 1"),
                                                      padded(" 71 h or Death b/d : b"),
                                                      padded("Death Rate: "),
                                                      padded(" 1"),
                                                  }))
            << "species " << species;
    }
    play("1{Enter}b100{Enter}b{Enter}+");
    EXPECT_EQ(program.textDump()[4], padded(" 1")) << "100 is the last species";
}

TEST_F(RateEditor, RefusesACommaAnswerAndRepeatsOnlyTheSecondPrompt) {
    play("1{Enter}b1{Enter}b,d{Enter}b{Enter}");
    // Only one line is added before the repeated prompt, so "Birth Rate:" lands on "Redo from
    // start" and leaves its last four letters, "tart". The species is not asked for again.
    EXPECT_EQ(rows(program.textDump(), 1, 7), (std::vector<std::string>{
                                                  padded("Animal ID to Change: 1"),
                                                  padded("Birth or Death b/d : b,d"),
                                                  padded(""),
                                                  padded("Birth Rate:tart"),
                                                  padded(" 70 h or Death b/d : b"),
                                                  padded("Death Rate: "),
                                                  padded(" 1"),
                                              }));
}

TEST_F(RateEditor, QuitClearsAndRedrawsTheSimulationScreenKeepingTheRate) {
    play("1{Enter}b1{Enter}b{Enter}+++q");
    const std::vector<std::string> screen = program.textDump();
    EXPECT_EQ(screen[1], padded("| s   Step  G graph     | GENERATION"));
    EXPECT_EQ(screen[5], padded("SUN : 3100"));
    EXPECT_EQ(screen[9], "#" + std::string(39, ' ')) << "cleared: nothing of the editor is left";

    // The second visit presses no rate key, so the 73 can only be the 70 raised by three in the
    // first visit and kept after "q".
    play("1{Enter}b1{Enter}b{Enter}+++qb1{Enter}b{Enter}");
    EXPECT_EQ(program.textDump()[4], padded(" 73"));
}

// The same session played on the test's model: ten steps, Rabbit's birth
// rate raised by five, five more steps.
TEST_F(RateEditor, ANewUsersSessionFollowsTheModel) {
    WebModel web;
    for (int i = 0; i < 10; ++i) {
        web.step();
        web.checkPopulations();
    }
    // The index is the species number the keys type at the prompt. The raise must stay between the
    // two loops, as the script opens the editor after its tenth "s" and leaves it before the last
    // five.
    web.birthRate[1] += 5;
    for (int i = 0; i < 5; ++i) {
        web.step();
        web.checkPopulations();
    }

    EXPECT_EQ(play("1{Enter}ssssssssssb1{Enter}b{Enter}+++++qsssss").exitStatus, 3);
    const std::vector<std::string> screen = program.textDump();
    // 10 + 5 steps: the keys typed inside the editor do not advance the generation.
    EXPECT_EQ(screen[2], padded("| +/- Change sunlight   |  15"));
    EXPECT_EQ(screen[6], padded("Grass :" + panelNumber(web.population[0])));
    EXPECT_EQ(screen[7], padded("Rabbit :" + panelNumber(web.population[1])));
    EXPECT_EQ(screen[8], padded("Fox :" + panelNumber(web.population[2])));
}

}  // namespace
}  // namespace foodweb::e2e
