/*
 * Checks the key-script syntax in both directions, and the player that types a parsed script. A
 * table pairs each spelling with its step, and one test parses the spelling to that step and
 * formats the step back to the same text. Further tests cover sequences, raw control characters,
 * steps that have no spelling, and the exact message for each malformed source. A step does not
 * hold a shot's path, which the parsed script keeps in a list of its own, so paths travel beside
 * steps here. The last test moves a script into a player and polls it one key at a time.
 */
#include "app/KeyScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/KeyScriptPlayer.h"
#include "host/Keys.h"

namespace foodweb {
namespace {

using Kind = KeyScriptStep::Kind;

// A plain key and a repeated one are the same kind of step and differ only in the count: {repeat 3
// Enter} is one step, key("\r", 3), not three.
KeyScriptStep key(const std::string& text, std::uint32_t repeat = 1) {
    return KeyScriptStep::key(text, repeat);
}

std::string extended(keys::ScanCode code) {
    return keys::extendedKey(code).str();
}

// One row of the round trip. The path stands apart from the step because formatKeyScriptStep takes
// it as a separate argument; rows that are no shot leave it out.
struct TokenCase {
    const char* token;
    KeyScriptStep step;
    const char* shotPath = "";
};

// Every spelling the syntax has, with the step it stands for.
const TokenCase kTokens[] = {
    {"a", key("a")},
    {"}", key("}")},
    {"{{", key("{")},
    {"{Enter}", key("\r")},
    {"{Esc}", key("\x1b")},
    {"{Backspace}", key("\b")},
    {"{Tab}", key("\t")},
    {"{Up}", key(extended(keys::kUp))},
    {"{Down}", key(extended(keys::kDown))},
    {"{Left}", key(extended(keys::kLeft))},
    {"{Right}", key(extended(keys::kRight))},
    {"{Home}", key(extended(keys::kHome))},
    {"{End}", key(extended(keys::kEnd))},
    {"{PgUp}", key(extended(keys::kPageUp))},
    {"{PgDn}", key(extended(keys::kPageDown))},
    {"{Ins}", key(extended(keys::kInsert))},
    {"{Del}", key(extended(keys::kDelete))},
    {"{F1}", key(extended(keys::kF1))},
    {"{F2}", key(extended(keys::kF2))},
    {"{F3}", key(extended(keys::kF3))},
    {"{F4}", key(extended(keys::kF4))},
    {"{F5}", key(extended(keys::kF5))},
    {"{F6}", key(extended(keys::kF6))},
    {"{F7}", key(extended(keys::kF7))},
    {"{F8}", key(extended(keys::kF8))},
    {"{F9}", key(extended(keys::kF9))},
    {"{F10}", key(extended(keys::kF10))},
    {"{F11}", key(extended(keys::kF11))},
    {"{F12}", key(extended(keys::kF12))},
    {"{Ctrl-C}", key("\x03")},
    {"{Ctrl-Break}", KeyScriptStep::breakKey()},
    {"{wait}", KeyScriptStep::wait()},
    {"{shot out/frame 1.png}", {Kind::Shot}, "out/frame 1.png"},
    {"{shot  x}", {Kind::Shot}, " x"},
    {"{shot a{{b.png}", {Kind::Shot}, "a{b.png"},
    {"{repeat 1000 s}", key("s", 1000)},
    {"{repeat 2  }", key(" ", 2)},
    {"{repeat 3 Enter}", key("\r", 3)},
    {"{repeat 1000000 F5}", key(extended(keys::kF5), 1000000)},
    {"{repeat 4 Ctrl-Break}", {Kind::Break, '\0', 0, 4}},
    {"{repeat 3 {{}", key("{", 3)},
};

bool sameStep(const KeyScriptStep& a, const KeyScriptStep& b) {
    return a == b;
}

// The steps as the player reads them from the script's text.
std::vector<KeyScriptStep> stepsOf(const KeyScript& script) {
    std::vector<KeyScriptStep> steps;
    // Each read moves the offset past the step it returns; the loop ends when no step is left to
    // read.
    std::size_t offset = 0;
    KeyScriptStep step;
    while (readKeyScriptStep(script, offset, step)) {
        steps.push_back(step);
    }
    return steps;
}

// The way back has to match to the character, so spaces count: the second space in {repeat 2  } is
// the key itself, and the one in {shot  x} belongs to the path. A brace inside a path is doubled
// in the text and single in the path, so a{{b.png gives a{b.png.
TEST(KeyScript, EveryTokenParsesToItsStepAndFormatsBackToItself) {
    for (const TokenCase& c : kTokens) {
        SCOPED_TRACE(c.token);
        std::string error;
        const auto script = parseKeyScript(c.token, error);
        ASSERT_TRUE(script) << error;
        const std::vector<KeyScriptStep> steps = stepsOf(*script);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_TRUE(sameStep(steps[0], c.step));
        // Comparing steps says nothing about the path, so the script's list is checked on its own.
        if (c.step.kind == Kind::Shot) {
            EXPECT_EQ(script->shotPaths, std::vector<std::string>{c.shotPath});
        }
        // Formats the table's step rather than the parsed one, so this check does not lean on the
        // parser.
        EXPECT_EQ(formatKeyScriptStep(c.step, c.shotPath), c.token);
    }
}

TEST(KeyScript, StepsFollowInOrderAndLineBreaksAreSkipped) {
    std::string error;
    // Both kinds of line break vanish between steps. Enter is typed only where {Enter} is spelled
    // out, so this text gives six steps.
    const auto script = parseKeyScript("1{Enter}\n{wait}s\r\n{{x", error);
    ASSERT_TRUE(script) << error;
    const std::vector<KeyScriptStep> expected{key("1"), key("\r"), KeyScriptStep::wait(), key("s"), key("{"), key("x")};
    const std::vector<KeyScriptStep> steps = stepsOf(*script);
    // The loop below indexes both lists by the same number, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(sameStep(steps[i], expected[i])) << "step " << i;
    }
}

TEST(KeyScript, AnEmptyScriptHasNoSteps) {
    std::string error;
    const auto script = parseKeyScript("", error);
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->empty());
}

TEST(KeyScript, ControlCharactersOtherThanLineBreaksAreTypedAsThemselves) {
    std::string error;
    const auto script = parseKeyScript("\t\x03", error);
    ASSERT_TRUE(script) << error;
    const std::vector<KeyScriptStep> steps = stepsOf(*script);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_TRUE(sameStep(steps[0], key("\t")));
    EXPECT_TRUE(sameStep(steps[1], key("\x03")));
}

// An empty text tells the caller that the step cannot be written down. With the path "a}.png" the
// token would close at its first brace and read back as a shot of "a" followed by typed keys; a
// "\n" would be skipped as a line break.
TEST(KeyScript, KeysWithoutASpellingFormatAsNothing) {
    EXPECT_EQ(formatKeyScriptStep({Kind::Shot}, "a}.png"), "");
    EXPECT_EQ(formatKeyScriptStep(key("\n")), "");
    EXPECT_EQ(formatKeyScriptStep(key(std::string(1, '\0'))), "");
    EXPECT_EQ(formatKeyScriptStep(key(std::string{'\0', 15})), "");  // a scan code with no name
}

// Columns count from 1 and point at the token's opening brace, so "ab{enter}" fails at column 3.
// The line is named only when the source has a line break, even if the error stands before it, and
// the column starts again on each line. Key names are case-sensitive.
TEST(KeyScript, SyntaxErrorsAreRefusedWithOneLineNamingTheProblem) {
    struct Case {
        const char* source;
        const char* message;
    };
    // A token closes at its first "}", which is why {repeat 5 }} is quoted without its last brace.
    // A single "{" inside a token leaves the outer one unclosed, while a doubled one is a key.
    const Case cases[] = {
        {"ab{enter}", "unknown key name \"{enter}\" at column 3"},
        {"{}", "unknown key name \"{}\" at column 1"},
        {"{F13}", "unknown key name \"{F13}\" at column 1"},
        {"{shot}", "\"{shot}\" at column 1: no file name: {shot FILE.png}"},
        {"{shot }", "\"{shot }\" at column 1: no file name: {shot FILE.png}"},
        {"{shot    }", "\"{shot    }\" at column 1: no file name: {shot FILE.png}"},
        {"{shotx.png}", "unknown key name \"{shotx.png}\" at column 1"},
        {"{Wait}", "unknown key name \"{Wait}\" at column 1"},
        {"abc{Enter", "\"{\" without a closing \"}\" at column 4"},
        {"{Ent{Enter}", "\"{\" without a closing \"}\" at column 1"},
        {"x{\n}", "\"{\" without a closing \"}\" at line 1, column 2"},
        {"1{Enter}\n2{Bogus}", "unknown key name \"{Bogus}\" at line 2, column 2"},
        {"{", "\"{\" without a closing \"}\" at column 1"},
        {"{repeat 0 s}", "\"{repeat 0 s}\" at column 1: the count must be a whole number from 1 to 1000000"},
        {"{repeat 1000001 s}",
         "\"{repeat 1000001 s}\" at column 1: the count must be a whole number from 1 to 1000000"},
        {"{repeat -1 s}", "\"{repeat -1 s}\" at column 1: the count must be a whole number from 1 to 1000000"},
        {"{repeat 2x s}", "\"{repeat 2x s}\" at column 1: the count must be a whole number from 1 to 1000000"},
        {"{repeat s}", "\"{repeat s}\" at column 1: the count must be a whole number from 1 to 1000000"},
        {"{repeat}", "\"{repeat}\" at column 1: no count: the count must be a whole number from 1 to 1000000"},
        {"{repeat 5 }}", "\"{repeat 5 }\" at column 1: no key after the count (a \"}\" cannot be repeated)"},
        {"{repeat 2 }", "\"{repeat 2 }\" at column 1: no key after the count (a \"}\" cannot be repeated)"},
        {"{repeat 2 wait}", "\"{repeat 2 wait}\" at column 1: {wait} cannot be repeated"},
        {"{repeat 2 ss}",
         "\"{repeat 2 ss}\" at column 1: \"ss\" is no key: one character or a key's name, such as Enter"},
        {"{repeat 2 {}", "\"{\" without a closing \"}\" at column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string error;
        EXPECT_FALSE(parseKeyScript(c.source, error));
        EXPECT_EQ(error, c.message);
    }
}

// A lone "}" has a spelling, but inside {repeat ...} it would close the token, so only its repeat
// is refused. The line break has no spelling either way.
TEST(KeyScript, RepeatsOfKeysWithoutARepeatSpellingFormatAsNothing) {
    EXPECT_EQ(formatKeyScriptStep(key("}", 3)), "");
    EXPECT_EQ(formatKeyScriptStep(key("\n", 3)), "");
}

TEST(KeyScriptPlayer, TypesARepeatedKeyItsCountThenGoesOnAndDropsTheRestWhenTypedAheadIsDiscarded) {
    std::string error;
    auto script = parseKeyScript("{repeat 3 s}x{repeat 5 y}{wait}z", error);
    ASSERT_TRUE(script) << error;
    KeyScriptPlayer player(std::move(*script), [](const std::string&) {});
    std::string typed;
    // One key comes per poll, even in the middle of a repeat: three s, one x and two of the five
    // y.
    for (int i = 0; i < 6; ++i) {
        typed += player.nextKey({.idle = false}).value_or(InputEvent{}).text;
    }
    EXPECT_EQ(typed, "sssxyy");
    player.discardTypedAhead();  // the three y still to come, up to the {wait}
    // An event of kind None differs from no event at all: the script is still in charge but has
    // nothing to type yet.
    const std::optional<InputEvent> held = player.nextKey({.idle = false});
    ASSERT_TRUE(held) << "the script decides the poll until it is played out";
    EXPECT_EQ(held->kind, InputKind::None) << "the {wait} holds while the program is not idle";
    // The idle poll gets past the {wait} and returns the key behind it at once, without using up a
    // poll of its own.
    EXPECT_EQ(player.nextKey({.idle = true}).value_or(InputEvent{}).text, "z");
    EXPECT_TRUE(player.playedOut());
    EXPECT_FALSE(player.nextKey({.idle = true})) << "played out: the sources behind it answer";
}

}  // namespace
}  // namespace foodweb
