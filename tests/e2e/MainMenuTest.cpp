#include <utility>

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

// What each answer leaves on the screen when the script ends at the next
// prompt: the menu as it was drawn first, with the rows below it that the
// answer printed (letters are refused, a number beyond 16 bits overflows).
TEST_F(MainMenu, EachAnswerLeavesTheMenuAndWhatItPrinted) {
    struct Case {
        std::string keys;
        std::vector<std::pair<int, std::string>> rowsPrinted;  // row index from 0, its text
    };
    std::vector<Case> cases = {
        {"", {}},  // seven lines and the prompt
        {"1{Enter}sq", {}},  // quit on the simulation screen comes back to the menu
        {"abc{Enter}",
         {{7, "Make Your Choice: abc                   "},
          {9, "Redo from start                         "},
          {10, "Make Your Choice:                       "}}},
        {"40000{Enter}",
         {{7, "Make Your Choice: 40000                 "},
          {9, "Overflow                                "},
          {10, "Redo from start                         "},
          {11, "Make Your Choice:                       "}}},
    };
    // Any choice but one and three draws the same menu again.
    for (const std::string answer : {"2", "0", "4", "-1", "999", "", " 2 ", "2.4", "3.5", "0.5"}) {
        cases.push_back({answer + "{Enter}", {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("keys '" + c.keys + "'");
        const RunResult result = play(c.keys);
        EXPECT_EQ(result.exitStatus, 3);
        std::vector<std::string> expected = freshMenuScreen();
        for (const auto& [row, text] : c.rowsPrinted) {
            expected[static_cast<std::size_t>(row)] = text;
        }
        EXPECT_EQ(program.textDump(), expected);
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

TEST_F(MainMenu, QuitEndsAtOnceWithoutAMessage) {
    const RunResult result = play("3{Enter}");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
}

TEST_F(MainMenu, ANewSetupStartsAgainFromTheStartingValues) {
    play("1{Enter}ss+q1{Enter}");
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
