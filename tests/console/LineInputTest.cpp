/*
 * Checks how a typed line becomes a number or a text answer, first in the parsers alone and then
 * through the console. inputNumber and inputText print the prompt, echo keys until Enter and hand
 * back the parsed value; a line that does not parse brings a message and the same prompt again. A
 * break key ends the program through ProgramEnd instead of returning. The screen tests queue all
 * keys on a FakeHost before the call, because the call does not return until it has an answer.
 */
#include <gtest/gtest.h>

#include "console/LineInput.h"
#include "console/ProgramEnd.h"
#include "support/FakeHost.h"
#include "support/ScreenText.h"

namespace foodweb {
namespace {

using Outcome = NumberParse::Outcome;
using testing::FakeHost;
using testing::rowText;
using testing::textAt;

struct NumberCase {
    const char* line;
    Outcome outcome;
    std::int16_t value;
};

TEST(ParseNumberAnswer, FollowsTheNumberRules) {
    // Blanks are dropped even between digits, so "1 2" is 12, and an empty line counts as 0.
    // Fractions round to nearest with halves to even: 2.5 gives 2, 3.5 gives 4. The range is
    // tested after rounding, so 32767.49 fits while 32767.5 becomes 32768 and overflows. In
    // 2.50000000000000000001 the last digit must still count, although a double would lose it and
    // yield 2. A huge exponent is an overflow or a zero, not a refused line.
    const NumberCase cases[] = {
        {"", Outcome::Accepted, 0},
        {"   ", Outcome::Accepted, 0},
        {"7", Outcome::Accepted, 7},
        {"  7  ", Outcome::Accepted, 7},
        {"1 2", Outcome::Accepted, 12},
        {"- 1 2", Outcome::Accepted, -12},
        {"+5", Outcome::Accepted, 5},
        {"2.5", Outcome::Accepted, 2},
        {"3.5", Outcome::Accepted, 4},
        {"2.6", Outcome::Accepted, 3},
        {"1.4", Outcome::Accepted, 1},
        {"-2.5", Outcome::Accepted, -2},
        {"2.50000000000000000001", Outcome::Accepted, 3},
        {".5", Outcome::Accepted, 0},
        {".51", Outcome::Accepted, 1},
        {"1.", Outcome::Accepted, 1},
        {"007", Outcome::Accepted, 7},
        {"0.0", Outcome::Accepted, 0},
        {"-0", Outcome::Accepted, 0},
        {"1E2", Outcome::Accepted, 100},
        {"1e2", Outcome::Accepted, 100},
        {"1.5D1", Outcome::Accepted, 15},
        {"25E-1", Outcome::Accepted, 2},
        {"35e-1", Outcome::Accepted, 4},
        {"1 E + 3", Outcome::Accepted, 1000},
        {"1E-99999", Outcome::Accepted, 0},
        {"32767", Outcome::Accepted, 32767},
        {"32767.49", Outcome::Accepted, 32767},
        {"-32768", Outcome::Accepted, -32768},
        {"-32768.5", Outcome::Accepted, -32768},
        {"32767.5", Outcome::Overflow, 0},
        {"32768", Outcome::Overflow, 0},
        {"40000", Outcome::Overflow, 0},
        {"-32769", Outcome::Overflow, 0},
        {"1E5", Outcome::Overflow, 0},
        {"1E999999999999", Outcome::Overflow, 0},
        {"99999999999999999999", Outcome::Overflow, 0},
        {"12x", Outcome::Refused, 0},
        {"1,2", Outcome::Refused, 0},
        {"abc", Outcome::Refused, 0},
        {"-", Outcome::Refused, 0},
        {".", Outcome::Refused, 0},
        {"1.2.3", Outcome::Refused, 0},
        {"1E", Outcome::Refused, 0},
        {"E5", Outcome::Refused, 0},
        {"--1", Outcome::Refused, 0},
        {"\"5\"", Outcome::Refused, 0},
    };
    for (const NumberCase& c : cases) {
        const NumberParse parse = parseNumberAnswer(c.line);
        EXPECT_EQ(parse.outcome, c.outcome) << '"' << c.line << '"';
        // The value means something only for an accepted line; the 0 in the other rows is filler.
        if (c.outcome == Outcome::Accepted) {
            EXPECT_EQ(parse.value, c.value) << '"' << c.line << '"';
        }
    }
}

TEST(ParseTextAnswer, FollowsTheTextRules) {
    // An empty optional stands for a refused line. Outer blanks are trimmed, but those inside
    // quotes stay. A quote has meaning only as the first non-blank character, so a"b keeps it; a
    // missing closing quote is tolerated, while anything but blanks after the closing one refuses
    // the line. A comma is accepted only inside quotes.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"b", "b"},
        {"  b  ", "b"},
        {"", ""},
        {"    ", ""},
        {"Birth", "Birth"},
        {"a b ", "a b"},
        {"b,d", std::nullopt},
        {"b,", std::nullopt},
        {",", std::nullopt},
        {"\"b,d\"", "b,d"},
        {"  \" b \"  ", " b "},
        {"\"open", "open"},
        {"\"b\"x", std::nullopt},
        {"\"b\",d", std::nullopt},
        {"a\"b", "a\"b"},
        {"back", "back"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(parseTextAnswer(line), expected) << '"' << line << '"';
    }
}

class LineInputScreen : public ::testing::Test {
protected:
    // Each screen test starts in graphics mode at row 8, column 1, which is where the row numbers
    // below count from.
    LineInputScreen() {
        console.setGraphicsMode();
        console.locate(8, 1);
    }
    std::string row(int r) { return rowText(console.screenMemory(), r); }
    // The text may be at most 40 characters, one screen row; a longer one would make the unsigned
    // subtraction wrap to a huge length.
    static std::string padded(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

    // Must stay declared before console, which is built on it: members are constructed in this
    // order and destroyed in reverse.
    FakeHost host;
    Console console{host};
};

TEST_F(LineInputScreen, EchoesTheAnswerAfterThePromptAndMovesToTheNextRow) {
    host.typeKeys("12\r");
    EXPECT_EQ(inputNumber(console, "Make Your Choice: ", QuestionMark::Without), 12);
    EXPECT_EQ(row(8), padded("Make Your Choice: 12"));
    EXPECT_EQ(console.cursorRow(), 9);
    EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(LineInputScreen, QuestionMarkAndBlankFollowThePromptWhenAsked) {
    host.typeKeys("back\r");
    EXPECT_EQ(inputText(console, "GIF file", QuestionMark::With), "back");
    EXPECT_EQ(row(8), padded("GIF file? back"));
}

TEST_F(LineInputScreen, RefusedLineGetsRedoFromStartAfterABlankRow) {
    host.typeKeys("abc\r3\r");
    EXPECT_EQ(inputNumber(console, "Make Your Choice: ", QuestionMark::Without), 3);
    EXPECT_EQ(row(8), padded("Make Your Choice: abc"));
    // Enter has already moved the cursor to row 9, and the line break before the message leaves
    // that row empty.
    EXPECT_EQ(row(9), padded(""));
    EXPECT_EQ(row(10), padded("Redo from start"));
    EXPECT_EQ(row(11), padded("Make Your Choice: 3"));
}

TEST_F(LineInputScreen, OutOfRangeNumberGetsOverflowThenRedoFromStart) {
    host.typeKeys("40000\r-4\r");
    EXPECT_EQ(inputNumber(console, "Animal ID to Change: ", QuestionMark::Without), -4);
    EXPECT_EQ(row(9), padded(""));
    EXPECT_EQ(row(10), padded("Overflow"));
    // An overflow prints one line more than a refused answer, so the repeated prompt lands on row
    // 12 instead of 11.
    EXPECT_EQ(row(11), padded("Redo from start"));
    EXPECT_EQ(row(12), padded("Animal ID to Change: -4"));
}

TEST_F(LineInputScreen, TextWithACommaIsRefused) {
    host.typeKeys("b,d\r b \r");
    EXPECT_EQ(inputText(console, "Birth or Death b/d : ", QuestionMark::Without), "b");
    EXPECT_EQ(row(10), padded("Redo from start"));
    // The echo shows the leading blank as typed, whereas the returned answer is trimmed.
    EXPECT_EQ(row(11), padded("Birth or Death b/d :  b"));
}

TEST_F(LineInputScreen, BackspaceDeletesToTheLeftOnScreenAndInTheAnswer) {
    // Two backspaces empty the line; the third finds nothing to delete and must not eat into the
    // prompt.
    host.typeKeys("12\b\b\b3\r");
    EXPECT_EQ(inputNumber(console, "> ", QuestionMark::Without), 3);
    EXPECT_EQ(row(8), padded("> 3"));
}

TEST_F(LineInputScreen, KeysWithoutACharacterAndControlCharactersAreIgnored) {
    // Built from a character list because a string literal would end at the leading zero byte. The
    // second byte, a printable code, must not be echoed.
    host.queueEvent({InputKind::Key, std::string{'\0', '\x48'}});
    host.typeKeys("\x1b\t5\r");
    EXPECT_EQ(inputNumber(console, "", QuestionMark::Without), 5);
    EXPECT_EQ(row(8), padded("5"));
}

TEST_F(LineInputScreen, LineHoldsAtMost255Characters) {
    console.locate(1, 1);
    // The last 45 characters are dropped, yet Enter still ends the line.
    host.typeKeys(std::string(300, 'a') + "\r");
    EXPECT_EQ(inputText(console, "", QuestionMark::Without), std::string(255, 'a'));
}

TEST_F(LineInputScreen, LongAnswerWrapsAndScrollsLikePrintedText) {
    console.locate(24, 1);
    host.typeKeys(std::string(45, '7') + "\r");
    EXPECT_EQ(inputText(console, "", QuestionMark::Without), std::string(45, '7'));
    // Typing past column 40 scrolled once, and Enter on row 24 once more.
    EXPECT_EQ(row(22), std::string(40, '7'));
    // These are the 45 - 40 characters that wrapped, moved up from row 24 by the scroll on Enter.
    EXPECT_EQ(row(23), padded("77777"));
    EXPECT_EQ(row(24), padded(""));
}

TEST_F(LineInputScreen, CtrlCAndCtrlBreakPrintBreakThenTheFailureEnd) {
    for (const InputEvent& breakEvent : {InputEvent{InputKind::Key, "\x03"}, InputEvent{InputKind::Break, {}}}) {
        // A new host and console for each break event, so that the discarded-key count starts at
        // zero and the first program end cannot affect the second round.
        FakeHost breakHost;
        Console breakConsole(breakHost);
        breakConsole.setGraphicsMode();
        breakConsole.locate(8, 1);
        breakHost.typeKeys("12");
        breakHost.queueEvent(breakEvent);
        breakHost.typeKeys("zz");  // typed ahead: dropped
        try {
            inputNumber(breakConsole, "Make Your Choice: ", QuestionMark::Without);
            // Unlike FAIL, this does not leave the test, so the other break event is still tried.
            ADD_FAILURE() << "input returned";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.exitStatus, kExitBreak);
        }
        // The text runs directly on from the half-typed answer: 18 prompt characters, 2 digits and
        // 7 for the break make 27.
        EXPECT_EQ(textAt(breakHost.lastPixels, 8, 1, 27), "Make Your Choice: 12*Break*");
        EXPECT_EQ(textAt(breakHost.lastPixels, 9, 1, 31), "Hit any key to return to system");
        EXPECT_EQ(breakHost.discardedKeys, 2);
    }
}

TEST_F(LineInputScreen, AnswerIsReadInTextModeToo) {
    FakeHost textHost;
    Console textConsole(textHost);
    textHost.typeKeys("pic\r");
    EXPECT_EQ(inputText(textConsole, "GIF file", QuestionMark::With), "pic");
    EXPECT_EQ(textHost.textOutput, "GIF file? pic\n");
}

}  // namespace
}  // namespace foodweb
