#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "console/RuntimeFailure.h"
#include "console/StandardPalette.h"
#include "support/FakeHost.h"
#include "support/ScreenText.h"

namespace foodweb {
namespace {

using testing::FakeHost;
using testing::rowText;
using testing::textAt;

std::uint8_t pixelAt(const Console& console, int x, int y) {
    return console.screenMemory()[static_cast<std::size_t>(y * kScreenWidth + x)];
}

class GraphicsConsole : public ::testing::Test {
protected:
    GraphicsConsole() { console.setGraphicsMode(); }
    FakeHost host;
    Console console{host};
};

void expectIllegalFunctionCall(const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "no failure";
    } catch (const RuntimeFailure& failure) {
        EXPECT_EQ(failure.number(), static_cast<int>(FailureNumber::IllegalFunctionCall));
    }
}

TEST_F(GraphicsConsole, SetGraphicsModeClearsAndLoadsTheStandardPalette) {
    EXPECT_EQ(console.cursorRow(), 1);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.palette(), standardPalette());
    for (const std::uint8_t pixel : console.screenMemory()) {
        ASSERT_EQ(pixel, 0);
    }
}

TEST_F(GraphicsConsole, SecondSetGraphicsModeKeepsPictureAndPalette) {
    console.drawFilledBox(0, 0, 319, 199, 7);
    console.writePalettePort(0x3C8, 15);
    for (const std::uint8_t component : {1, 2, 3}) {
        console.writePalettePort(0x3C9, component);
    }
    console.locate(3, 4);
    console.setGraphicsMode();
    EXPECT_EQ(pixelAt(console, 319, 199), 7);
    EXPECT_EQ(console.palette()[15], (Rgb6{1, 2, 3}));
    EXPECT_EQ(console.cursorRow(), 3);
    EXPECT_EQ(host.graphicsModeEntries, 1);
}

TEST(Console, WithoutTheGraphicsScreenSetGraphicsModeIsIllegal) {
    FakeHost host;
    host.hasGraphicsMode = false;
    Console console(host);
    expectIllegalFunctionCall([&] { console.setGraphicsMode(); });
    EXPECT_FALSE(console.inGraphicsMode());
}

TEST(StandardPalette, HasTheDefaultColours) {
    const Palette& palette = standardPalette();
    const std::pair<int, Rgb6> cases[] = {
        {0, {0, 0, 0}},     {1, {0, 0, 42}},    {6, {42, 21, 0}},   {7, {42, 42, 42}},
        {8, {21, 21, 21}},  {15, {63, 63, 63}}, {16, {0, 0, 0}},    {23, {24, 24, 24}},
        {31, {63, 63, 63}}, {32, {0, 0, 63}},   {40, {63, 0, 0}},   {44, {63, 63, 0}},
        {48, {0, 63, 0}},   {50, {0, 63, 31}},  {55, {0, 16, 63}},  {56, {31, 31, 63}},
        {80, {45, 45, 63}}, {100, {45, 63, 63}}, {104, {0, 0, 28}}, {144, {14, 28, 14}},
        {176, {0, 0, 16}},  {224, {11, 11, 16}}, {152, {20, 20, 28}}, {200, {8, 8, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    for (const auto& [index, colour] : cases) {
        EXPECT_EQ(palette[index], colour) << index;
    }
}

TEST_F(GraphicsConsole, ClearScreenKeepsThePalette) {
    console.writePalettePort(0x3C8, 0);
    console.writePalettePort(0x3C9, 9);
    console.drawFilledBox(0, 0, 10, 10, 3);
    console.locate(7, 7);
    console.clearScreen();
    EXPECT_EQ(pixelAt(console, 5, 5), 0);
    EXPECT_EQ(console.cursorRow(), 1);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.palette()[0].red, 9);
}

TEST_F(GraphicsConsole, LocateChecksItsRange) {
    const std::pair<int, int> refused[] = {{0, 1}, {26, 1}, {1, 0}, {1, 41}, {-1, 5}};
    for (const auto& [row, column] : refused) {
        expectIllegalFunctionCall([&, row = row, column = column] {
            console.locate(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
        });
    }
    console.locate(25, 40);
    EXPECT_EQ(console.cursorRow(), 25);
    EXPECT_EQ(console.cursorColumn(), 40);
}

TEST_F(GraphicsConsole, PrintLinePaintsWholeCellsAndMovesToTheNextRow) {
    console.drawFilledBox(0, 0, 319, 199, 9);
    console.locate(10, 11);
    console.printLine("Hi");
    EXPECT_EQ(textAt(console.screenMemory(), 10, 11, 2), "Hi");
    // The glyph cell's unlit pixels are 0, not the picture behind them.
    EXPECT_EQ(pixelAt(console, 80 + 7, 72 + 7), 0);
    EXPECT_EQ(pixelAt(console, 79, 72), 9);
    EXPECT_EQ(pixelAt(console, 96, 72), 9);
    EXPECT_EQ(console.cursorRow(), 11);
    EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(GraphicsConsole, ShorterTextLeavesTheEndOfALongerOne) {
    console.printLine("SUN : 100");
    console.locate(1, 1);
    console.printLine("SUN : 90");
    EXPECT_EQ(textAt(console.screenMemory(), 1, 1, 9), "SUN : 900");
}

struct WrapCase {
    const char* name;
    int startColumn;
    int length;
    int firstRow;     // row of the first character
    int firstColumn;  // column of the first character
    int endRow;       // cursor row after the new line
};

TEST_F(GraphicsConsole, PrintLineWrapRules) {
    const WrapCase cases[] = {
        {"forty from column 1 end on the next row", 1, 40, 5, 1, 6},
        {"forty-one from column 1 wrap one character", 1, 41, 5, 1, 7},
        {"fits the rest of the row", 31, 10, 5, 31, 6},
        {"too long for the rest starts a new row", 31, 11, 6, 1, 7},
        {"longer than a row from mid-row", 2, 45, 6, 1, 8},
    };
    for (const WrapCase& c : cases) {
        console.clearScreen();
        console.locate(5, static_cast<std::int16_t>(c.startColumn));
        const std::string text(static_cast<std::size_t>(c.length), 'x');
        console.printLine(text);
        EXPECT_EQ(testing::characterAt(console.screenMemory(), c.firstRow, c.firstColumn), 'x') << c.name;
        EXPECT_EQ(console.cursorRow(), c.endRow) << c.name;
        EXPECT_EQ(console.cursorColumn(), 1) << c.name;
    }
}

TEST_F(GraphicsConsole, NewLineFromRow24ScrollsRowsOneTo24) {
    for (int row = 1; row <= 25; ++row) {
        console.locate(static_cast<std::int16_t>(row), 1);
        console.printCharacters(std::string(1, static_cast<char>('A' + row - 1)));
    }
    console.locate(24, 5);
    console.newLine();
    EXPECT_EQ(console.cursorRow(), 24);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(textAt(console.screenMemory(), 1, 1, 1), "B");
    EXPECT_EQ(textAt(console.screenMemory(), 23, 1, 1), "X");
    EXPECT_EQ(textAt(console.screenMemory(), 24, 1, 1), " ");
    EXPECT_EQ(textAt(console.screenMemory(), 25, 1, 1), "Y");  // row 25 never scrolls
}

TEST_F(GraphicsConsole, PrintLineOnRow25ScrollsTheRowsAboveAndStaysThere) {
    console.locate(1, 1);
    console.printCharacters("top");
    console.locate(25, 1);
    console.printLine("bottom");
    EXPECT_EQ(textAt(console.screenMemory(), 25, 1, 6), "bottom");
    EXPECT_EQ(textAt(console.screenMemory(), 1, 1, 3), "   ");
    EXPECT_EQ(console.cursorRow(), 24);
}

TEST_F(GraphicsConsole, CharacterAfterColumn40OnRow25ScrollsAndContinuesOnRow24) {
    console.locate(25, 40);
    console.printCharacters("ab");
    EXPECT_EQ(textAt(console.screenMemory(), 25, 40, 1), "a");
    EXPECT_EQ(textAt(console.screenMemory(), 24, 1, 1), "b");
}

TEST_F(GraphicsConsole, PrintNumberLineAddsOneBlank) {
    console.printLine("7777");
    console.locate(1, 1);
    console.printNumberLine(-1);
    console.printNumberLine(70);
    EXPECT_EQ(textAt(console.screenMemory(), 1, 1, 4), "-1 7");
    EXPECT_EQ(textAt(console.screenMemory(), 2, 1, 4), " 70 ");
}

TEST_F(GraphicsConsole, EraseCharacterBeforeStepsBackAcrossRows) {
    console.locate(3, 40);
    console.printCharacters("yz");
    console.eraseCharacterBefore();
    console.eraseCharacterBefore();
    EXPECT_EQ(textAt(console.screenMemory(), 3, 40, 1), " ");
    EXPECT_EQ(textAt(console.screenMemory(), 4, 1, 1), " ");
    EXPECT_EQ(console.cursorRow(), 3);
    EXPECT_EQ(console.cursorColumn(), 40);
}

TEST_F(GraphicsConsole, DrawLineClipsAndUsesTheLowByteOfTheColour) {
    console.drawLine(1, 191, 320, 191, 100);
    EXPECT_EQ(pixelAt(console, 0, 191), 0);
    EXPECT_EQ(pixelAt(console, 1, 191), 100);
    EXPECT_EQ(pixelAt(console, 319, 191), 100);
    console.drawLine(1, 191, 1, 1, 300);
    EXPECT_EQ(pixelAt(console, 1, 1), 44);
    EXPECT_EQ(pixelAt(console, 1, 191), 44);
    EXPECT_EQ(pixelAt(console, 1, 0), 0);
    console.drawLine(-1, 5, 0, 5, 400);
    EXPECT_EQ(pixelAt(console, 0, 5), 144);
    // Wholly outside: nothing drawn, nothing out of bounds.
    console.drawLine(320, -210, 321, -210, 50);
    console.drawLine(-5, 845, -4, 845, 50);
    console.drawLine(-32768, -32768, 32767, -32768, 50);
}

TEST_F(GraphicsConsole, DrawFilledBoxClipsEitherCornerOrder) {
    console.drawFilledBox(318, 198, 400, 300, 258);
    EXPECT_EQ(pixelAt(console, 319, 199), 2);
    EXPECT_EQ(pixelAt(console, 317, 199), 0);
    console.drawFilledBox(5, 5, -3, -3, 1);
    EXPECT_EQ(pixelAt(console, 0, 0), 1);
    EXPECT_EQ(pixelAt(console, 5, 5), 1);
    EXPECT_EQ(pixelAt(console, 6, 5), 0);
    console.drawFilledBox(400, 0, 500, 10, 9);  // wholly outside
}

TEST_F(GraphicsConsole, PaletteDataWritesFillRedGreenBlueAndMoveOn) {
    console.writePalettePort(0x3C7, 0);
    console.writePalettePort(0x3C8, 254);
    const std::uint8_t values[] = {1, 2, 3, 4, 5, 6, 0xFF, 64, 7};
    for (const std::uint8_t value : values) {
        console.writePalettePort(0x3C9, value);
    }
    EXPECT_EQ(console.palette()[254], (Rgb6{1, 2, 3}));
    EXPECT_EQ(console.palette()[255], (Rgb6{4, 5, 6}));
    EXPECT_EQ(console.palette()[0], (Rgb6{63, 0, 7}));  // index wraps, low 6 bits kept
    console.writePalettePort(0x3C7, 9);  // the read index changes nothing visible
    console.writePalettePort(0x3C9, 10);
    EXPECT_EQ(console.palette()[1].red, 10);
}

// A run of data-register values in one call lands exactly as the port
// writes would, from any component on, wrapping past entry 255, and leaves
// the write index and component where they would: the next port write
// goes on from there. The expectation is worked out here component by
// component.
TEST_F(GraphicsConsole, PaletteDataRunsWriteAsThePortWritesWould) {
    struct Case {
        int startIndex;
        int componentsBefore;  // port writes before the run
        int count;             // values in the run
    };
    const Case cases[] = {{0, 0, 768}, {254, 1, 10}, {254, 2, 2}, {100, 0, 0}, {3, 2, 1}, {250, 0, 20}};
    for (const Case& c : cases) {
        FakeHost caseHost;
        Console fresh(caseHost);
        fresh.setGraphicsMode();
        std::array<std::uint8_t, 768> expected{};
        for (int entry = 0; entry < 256; ++entry) {
            const Rgb6& colour = fresh.palette()[static_cast<std::size_t>(entry)];
            expected[static_cast<std::size_t>(3 * entry)] = colour.red;
            expected[static_cast<std::size_t>(3 * entry + 1)] = colour.green;
            expected[static_cast<std::size_t>(3 * entry + 2)] = colour.blue;
        }
        int component = 3 * c.startIndex;
        const auto put = [&](std::uint8_t value) {
            expected[static_cast<std::size_t>(component)] = value & 0x3F;
            component = (component + 1) % 768;
        };
        fresh.writePalettePort(kPaletteWriteIndexPort, static_cast<std::uint8_t>(c.startIndex));
        for (int i = 0; i < c.componentsBefore; ++i) {
            fresh.writePalettePort(kPaletteDataPort, 40);
            put(40);
        }
        std::vector<std::uint8_t> run;
        for (int i = 0; i < c.count; ++i) {
            run.push_back(static_cast<std::uint8_t>(i * 37 + 200));  // above 63 too
            put(run.back());
        }
        fresh.writePaletteData(run);
        fresh.writePalettePort(kPaletteDataPort, 11);
        put(11);
        for (int entry = 0; entry < 256; ++entry) {
            const auto at = static_cast<std::size_t>(3 * entry);
            ASSERT_EQ(fresh.palette()[static_cast<std::size_t>(entry)],
                      (Rgb6{expected[at], expected[at + 1], expected[at + 2]}))
                << "entry " << entry << " from " << c.startIndex << "+" << c.componentsBefore << ", " << c.count;
        }
    }
}

TEST_F(GraphicsConsole, PollKeyShowsAFrameOnlyWhenSomethingChanged) {
    host.endOfInputWhenEmpty = false;
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(host.framesShown, 1);
    console.printLine("x");
    console.locate(1, 1);
    console.printLine("x");  // the same again
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(host.framesShown, 2);
    console.writePalettePort(0x3C8, 3);
    console.writePalettePort(0x3C9, 1);
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(host.framesShown, 3);
}

// One changed pixel anywhere is a new frame, however little else changed:
// the first and last pixels, and the pixels either side of a text row's
// foot.
TEST_F(GraphicsConsole, ASinglePixelChangedAnywhereIsANewFrame) {
    host.endOfInputWhenEmpty = false;
    EXPECT_EQ(console.pollKey(), "");
    int frames = host.framesShown;
    for (const std::size_t offset : {std::size_t{0}, std::size_t{8 * kScreenWidth - 1}, std::size_t{8 * kScreenWidth},
                                     std::size_t{kScreenBytes - 1}}) {
        console.screenMemory()[offset] ^= 0x5A;
        EXPECT_EQ(console.pollKey(), "");
        EXPECT_EQ(host.framesShown, ++frames) << offset;
        EXPECT_TRUE(host.lastPixels == console.screenMemory()) << offset;
        EXPECT_EQ(console.pollKey(), "");
        EXPECT_EQ(host.framesShown, frames) << offset << ": nothing changed since";
    }
}

TEST_F(GraphicsConsole, PollKeyReturnsKeysAndSwallowsCtrlBreak) {
    host.endOfInputWhenEmpty = false;
    host.queueEvent({InputKind::Break, {}});
    host.typeKeys("s");
    host.queueEvent({InputKind::Key, std::string{'\0', '\x48'}});
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(console.pollKey(), "s");
    EXPECT_EQ(console.pollKey(), std::string({'\0', '\x48'}));
    EXPECT_EQ(console.pollKey(), "");
}

TEST_F(GraphicsConsole, EndOfInputAndClosingTheWindowEndTheProgram) {
    const std::pair<InputKind, int> cases[] = {{InputKind::EndOfInput, kExitScriptEnded}, {InputKind::Quit, kExitNormal}};
    for (const auto& [kind, status] : cases) {
        FakeHost windowHost;
        Console windowConsole(windowHost);
        windowConsole.setGraphicsMode();
        windowHost.queueEvent({kind, {}});
        try {
            windowConsole.pollKey();
            ADD_FAILURE() << "pollKey returned";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.exitStatus, status);
        }
        EXPECT_EQ(windowHost.graphicsModeExits, 1);
    }
}

TEST_F(GraphicsConsole, EndProgramShowsTheLastFrameAndGivesTheDisplayBack) {
    console.printLine("bye");
    try {
        console.endProgram(kExitNormal);
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitStatus, kExitNormal);
    }
    EXPECT_EQ(textAt(host.lastPixels, 1, 1, 3), "bye");
    EXPECT_EQ(host.graphicsModeExits, 1);
    EXPECT_FALSE(console.inGraphicsMode());
}

TEST(Console, InTextModeTextGoesToTheHostTextOutput) {
    FakeHost host;
    Console console(host);
    console.printLine("Not a GIF87a file.");
    console.printCharacters("GIF file? ");
    console.newLine();
    EXPECT_EQ(host.textOutput, "Not a GIF87a file.\nGIF file? \n");
    try {
        console.endProgram(kExitFailure);
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitStatus, kExitFailure);
    }
    EXPECT_EQ(host.graphicsModeExits, 0);
}

}  // namespace
}  // namespace foodweb
