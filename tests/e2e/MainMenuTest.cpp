/*
 * Plays short key scripts at the main menu and compares the exit status and the text screen with
 * what each answer should give. The expected screens start from one fresh menu, in which single
 * rows are replaced where the answer leaves a trace. Status 0 means the menu's Quit was reached, 3
 * that the keys ran out first, and 130 that a break key ended the run. The screen dump is read
 * straight after the run it belongs to.
 */
#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

const std::vector<std::string> kMenuRows = {
    "+======================+                ",
    "| Menu                 |                ",
    "+----------------------+                ",
    "| 1 Basic Setup        |                ",
    "| 2 Advanced Config    |                ",
    "| 3 Quit               |                ",
    "+======================+                ",
    "Make Your Choice:                       ",
};

// Pads the menu to the full 25 rows of 40 blanks, so a comparison also catches stray text below
// the prompt. Row 7, counted from 0, holds the prompt.
std::vector<std::string> freshMenuScreen() {
    std::vector<std::string> rows = kMenuRows;
    rows.resize(25, std::string(40, ' '));
    return rows;
}

using MainMenu = HeadlessRun;

TEST_F(MainMenu, ShowsSevenLinesAndThePrompt) {
    const RunResult result = play("");
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(program.textDump(), freshMenuScreen());
}

TEST_F(MainMenu, AnyChoiceButOneAndThreeRedrawsTheSameMenu) {
    // The fractions round to 2, 4 and 0, none of which is an action. 0.5 shows that halves go to
    // the even number, since rounding up would give 1 and start the simulation.
    for (const std::string answer : {"2", "0", "4", "-1", "999", "", " 2 ", "2.4", "3.5", "0.5"}) {
        const RunResult result = play(answer + "{Enter}");
        EXPECT_EQ(result.exitStatus, 3) << "answer '" << answer << "'";
        EXPECT_EQ(program.textDump(), freshMenuScreen()) << "answer '" << answer << "'";
    }
}

// 2.6 must become 3; cutting off the fraction would give 2 and merely redraw the menu.
TEST_F(MainMenu, RoundsAFractionalChoiceBeforeTheDispatch) {
    RunResult result = play("1.4{Enter}");
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(program.textDump()[1], "| s   Step  G graph     | GENERATION    ") << "1.4 starts the simulation";

    result = play("2.6{Enter}");
    EXPECT_EQ(result.exitStatus, 0) << "2.6 quits";
}

TEST_F(MainMenu, RefusesLettersBelowTheLineAndAsksAgain) {
    const RunResult result = play("abc{Enter}");
    EXPECT_EQ(result.exitStatus, 3);
    std::vector<std::string> expected = freshMenuScreen();
    // The refused answer stays on screen and row 8 stays blank, with the new prompt right under
    // the message. The menu itself is not drawn again.
    expected[7] = "Make Your Choice: abc                   ";
    expected[9] = "Redo from start                         ";
    expected[10] = "Make Your Choice:                       ";
    EXPECT_EQ(program.textDump(), expected);
}

// 40000 lies above 32767, the largest signed 16-bit value. The extra "Overflow" row pushes the new
// prompt down to row 11, one lower than after letters.
TEST_F(MainMenu, RefusesANumberBeyondSixteenBitsWithOverflow) {
    const RunResult result = play("40000{Enter}");
    EXPECT_EQ(result.exitStatus, 3);
    std::vector<std::string> expected = freshMenuScreen();
    expected[7] = "Make Your Choice: 40000                 ";
    expected[9] = "Overflow                                ";
    expected[10] = "Redo from start                         ";
    expected[11] = "Make Your Choice:                       ";
    EXPECT_EQ(program.textDump(), expected);
}

TEST_F(MainMenu, QuitEndsAtOnceWithoutAMessage) {
    const RunResult result = play("3{Enter}");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
}

TEST_F(MainMenu, QuitOnTheSimulationScreenComesBackToTheMenu) {
    const RunResult result = play("1{Enter}sq");
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(program.textDump(), freshMenuScreen());

    // A new setup starts again from the starting values.
    play("1{Enter}ss+q1{Enter}");
    // This dump comes from the second run, where two steps and a '+' before "q" must leave no
    // trace in the new setup.
    const std::vector<std::string> screen = program.textDump();
    EXPECT_EQ(screen[2], "| +/- Change sunlight   |  0            ");
    EXPECT_EQ(screen[5], "SUN : 3100                              ");
    EXPECT_EQ(screen[6], "Grass : 3000                            ");
}

TEST_F(MainMenu, BreakAtThePromptEndsThroughTheFailureEnd) {
    for (const std::string key : {"{Ctrl-C}", "{Ctrl-Break}"}) {
        const RunResult result = play("12" + key);
        // 130 is the usual 128 + 2 for an interrupt. The digits typed so far stay in front of the
        // break mark, as they were never entered.
        EXPECT_EQ(result.exitStatus, 130) << key;
        const std::vector<std::string> screen = program.textDump();
        EXPECT_EQ(screen[7], "Make Your Choice: 12*Break*             ") << key;
        EXPECT_EQ(screen[8], "Hit any key to return to system         ") << key;
    }
}

}  // namespace
}  // namespace foodweb::e2e
