/*
 * Drives a Console on a FakeHost and checks its pixels, palette, cursor, input and exit behaviour.
 * Calls on the Console change its screen memory and palette; a poll for input then hands the host
 * a frame if something differs from the one shown before, and the host keeps copies and counters
 * that the tests read back. So tests about frames follow the order draw, poll, inspect the host,
 * while simpler ones read the Console directly. Expected results are either fixed numbers or a
 * second picture worked out in the test, pixel by pixel or band by band.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "console/RuntimeFailure.h"
#include "console/StandardPalette.h"
#include "support/CellDrawing.h"
#include "support/FakeHost.h"
#include "support/ScreenText.h"

namespace foodweb {
namespace {

using testing::FakeHost;
using testing::rowText;
using testing::textAt;

// Pixels lie row by row, so (x, y) is at y * kScreenWidth + x. The const reference selects the
// read-only screenMemory(), so looking at a pixel does not ask for writable memory. The index is
// not range-checked: callers must pass a point on the screen.
std::uint8_t pixelAt(const Console& console, int x, int y) {
    return console.screenMemory()[static_cast<std::size_t>(y * kScreenWidth + x)];
}

// The host is declared before the Console because members are constructed in that order and the
// Console is built from it. The constructor body runs after both, so a test starts with graphics
// mode already entered but no frame polled for yet.
class GraphicsConsole : public ::testing::Test {
protected:
    GraphicsConsole() { console.setGraphicsMode(); }
    FakeHost host;
    Console console{host};
};

// Returning normally counts as a failure just as a wrong number does. An exception of another type
// is not caught here and reaches the test framework.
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
    // ASSERT stops at the first wrong pixel; EXPECT could report one failure per pixel of the
    // screen.
    for (const std::uint8_t pixel : console.screenMemory()) {
        ASSERT_EQ(pixel, 0);
    }
}

// The picture, a palette entry and the cursor are all moved off their starting values first, so a
// second call that reset one of them would show. The host must also have been asked to enter
// graphics mode just once.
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
    // The host's ability is set before the Console is built and asked. After the refusal the
    // Console must still be in text mode, not half switched.
    host.hasGraphicsMode = false;
    Console console(host);
    expectIllegalFunctionCall([&] { console.setGraphicsMode(); });
    EXPECT_FALSE(console.inGraphicsMode());
}

// Sample entries from across the 256, not the whole table. Components run from 0 to 63, and the
// index is printed with a mismatch.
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
    // Sets just the red component of entry 0, which is enough to tell a kept palette from a
    // reloaded one, where that red is 0.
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
    // Values just past each limit, plus a negative row: rows run from 1 to 25 and columns from 1
    // to 40. The accepted corner (25, 40) is tried afterwards.
    const std::pair<int, int> refused[] = {{0, 1}, {26, 1}, {1, 0}, {1, 41}, {-1, 5}};
    for (const auto& [row, column] : refused) {
        // The loop variables are structured bindings, which a lambda cannot capture directly
        // before C++20, so they are copied into captures of the same names.
        expectIllegalFunctionCall([&, row = row, column = column] {
            console.locate(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
        });
    }
    console.locate(25, 40);
    EXPECT_EQ(console.cursorRow(), 25);
    EXPECT_EQ(console.cursorColumn(), 40);
}

// Row 10, column 11 starts at x = (11 - 1) * 8 = 80 and y = (10 - 1) * 8 = 72. Two characters
// cover x 80 to 95, so the pixels at x 79 and 96 must keep the box's colour 9.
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

// printLine does not blank the rest of the row. The new text has eight characters and the old one
// nine, so the last 0 of 100 stays and the row reads 900. Callers must blank a field themselves
// when its text can shrink.
TEST_F(GraphicsConsole, ShorterTextLeavesTheEndOfALongerOne) {
    console.printLine("SUN : 100");
    console.locate(1, 1);
    console.printLine("SUN : 90");
    EXPECT_EQ(textAt(console.screenMemory(), 1, 1, 9), "SUN : 900");
}

// One printLine call that starts on row 5, with the places where its text begins and its cursor
// ends.
struct WrapCase {
    const char* name;
    int startColumn;
    int length;
    int firstRow;     // row of the first character
    int firstColumn;  // column of the first character
    int endRow;       // cursor row after the new line
};

TEST_F(GraphicsConsole, PrintLineWrapRules) {
    // Text that does not fit the rest of a row moves to the next row whole, unless it starts in
    // column 1. From column 31 ten cells are left: 10 characters stay on row 5, while 11 start on
    // row 6. From column 2, 45 characters start on row 6, fill its 40 cells, put 5 on row 7 and
    // leave the cursor on row 8. Exactly 40 from column 1 must not cause an additional blank row.
    const WrapCase cases[] = {
        {"forty from column 1 end on the next row", 1, 40, 5, 1, 6},
        {"forty-one from column 1 wrap one character", 1, 41, 5, 1, 7},
        {"fits the rest of the row", 31, 10, 5, 31, 6},
        {"too long for the rest starts a new row", 31, 11, 6, 1, 7},
        {"longer than a row from mid-row", 2, 45, 6, 1, 8},
    };
    for (const WrapCase& c : cases) {
        // Without the clear, an x left by an earlier case could pass for this one's first
        // character.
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
    // Marks row 1 with A, row 2 with B and so on to Y on row 25, so a letter found later tells
    // which row it came from.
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

// The text stays on row 25 while the new line after it scrolls rows 1 to 24, which pushes "top"
// off the screen. The cursor ends on row 24, not 25, so a following print goes above the bottom
// row.
TEST_F(GraphicsConsole, PrintLineOnRow25ScrollsTheRowsAboveAndStaysThere) {
    console.locate(1, 1);
    console.printCharacters("top");
    console.locate(25, 1);
    console.printLine("bottom");
    EXPECT_EQ(textAt(console.screenMemory(), 25, 1, 6), "bottom");
    EXPECT_EQ(textAt(console.screenMemory(), 1, 1, 3), "   ");
    EXPECT_EQ(console.cursorRow(), 24);
}

// Row 25 has no row below it to wrap to. The a fills its last cell, rows 1 to 24 scroll, and the b
// goes to the start of the emptied row 24.
TEST_F(GraphicsConsole, CharacterAfterColumn40OnRow25ScrollsAndContinuesOnRow24) {
    console.locate(25, 40);
    console.printCharacters("ab");
    EXPECT_EQ(textAt(console.screenMemory(), 25, 40, 1), "a");
    EXPECT_EQ(textAt(console.screenMemory(), 24, 1, 1), "b");
}

TEST_F(GraphicsConsole, PrintNumberLineAddsOneBlank) {
    // Digits to print over make the trailing blank visible: "-1 " replaces the first three sevens
    // and leaves the fourth, giving "-1 7". A number that is not negative also gets a leading
    // blank in place of the sign.
    console.printLine("7777");
    console.locate(1, 1);
    console.printNumberLine(-1);
    console.printNumberLine(70);
    EXPECT_EQ(textAt(console.screenMemory(), 1, 1, 4), "-1 7");
    EXPECT_EQ(textAt(console.screenMemory(), 2, 1, 4), " 70 ");
}

// The y lands on row 3, column 40 and the z wraps to row 4, column 1. The first erase blanks the
// z; the second has to step from column 1 back to the end of the row above to blank the y.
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

// Both end points belong to the line, in either direction, and parts off the screen are dropped. A
// colour keeps its low 8 bits: 300 - 256 = 44 and 400 - 256 = 144.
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
    // The ends are the limits of a 16-bit coordinate. Their distance, 65535, does not fit in 16
    // bits, so clipping has to work in a wider type.
    console.drawLine(-32768, -32768, 32767, -32768, 50);
}

// Column 318 is the box's first, so 317 stays 0, and colour 258 is stored as 258 - 256 = 2. The
// second box names its lower right corner first and must still fill 0 to 5 both ways after
// clipping.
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
    // Nine values fill three entries starting at 254: the third triple wraps to entry 0. There
    // 0xFF keeps its low six bits as 63 and 64 becomes 0. The next data write goes to the red of
    // entry 1, which the end of the test relies on.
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
    // The runs cover a whole palette, starts in mid-entry, an empty run and wraps past the end.
    // For {254, 1, 10} the run starts at component 3 * 254 + 1 = 763, fills 763 to 767 and then 0
    // to 4, and the port write after it belongs at 5, the blue of entry 1. The full run of 768
    // comes back to its start, so there the last write replaces the run's first value.
    const Case cases[] = {{0, 0, 768}, {254, 1, 10}, {254, 2, 2}, {100, 0, 0}, {3, 2, 1}, {250, 0, 20}};
    for (const Case& c : cases) {
        FakeHost caseHost;
        Console fresh(caseHost);
        fresh.setGraphicsMode();
        // The palette as 768 components in a row, seeded from the one in force so that entries the
        // run must not touch are compared as well.
        std::array<std::uint8_t, 768> expected{};
        for (int entry = 0; entry < 256; ++entry) {
            const Rgb6& colour = fresh.palette()[static_cast<std::size_t>(entry)];
            expected[static_cast<std::size_t>(3 * entry)] = colour.red;
            expected[static_cast<std::size_t>(3 * entry + 1)] = colour.green;
            expected[static_cast<std::size_t>(3 * entry + 2)] = colour.blue;
        }
        int component = 3 * c.startIndex;
        // Models one data write: keep the low six bits, store, and step on, with component 767
        // followed by 0.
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
            // The cast wraps at 256, so the values vary over the whole byte. The first, 200, must
            // arrive as 200 - 3 * 64 = 8.
            run.push_back(static_cast<std::uint8_t>(i * 37 + 200));  // above 63 too
            put(run.back());
        }
        fresh.writePaletteData(run);
        // A single port write after the run shows where the run left the index and component; a
        // run that stored correctly but left them wrong would pass without it.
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

// A run of whole entries is a palette change like any port write: the next
// frame carries the new palette.
TEST_F(GraphicsConsole, APaletteDataRunAloneIsShownAtTheNextFrame) {
    // With this off, a poll on an empty event queue returns an empty string, so a test can poll
    // merely to have a frame shown.
    host.endOfInputWhenEmpty = false;
    // Gets the frame owed for entering graphics mode out of the way, so that the next one can come
    // from the palette run alone.
    console.pollKey();
    const int frames = host.framesShown;
    const std::uint8_t entry[] = {1, 2, 3};
    // No index has been written since the mode was set, so the run starts at entry 0.
    console.writePaletteData(entry);
    console.pollKey();
    EXPECT_EQ(host.framesShown, frames + 1);
    EXPECT_TRUE(host.lastChange.palette);
    EXPECT_EQ(host.lastPalette[0], (Rgb6{1, 2, 3}));
}

// The first poll shows the screen as graphics mode left it and the second has nothing new.
// Printing the same x twice between polls gives one frame, and a palette write without any drawing
// gives the third.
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

// The host may present or save the frame at any later time until the
// next one: what it was handed stays as it was shown while the program
// prints, draws and sets the palette on, and the next frame comes there.
TEST_F(GraphicsConsole, TheFrameHandedOverStaysAsShownUntilTheNext) {
    host.endOfInputWhenEmpty = false;
    console.printLine("shown");
    EXPECT_EQ(console.pollKey(), "");
    ASSERT_TRUE(host.handedPixels && host.handedPalette);
    // Keeps the pointers the host was given and, separately, copies of what they pointed to then.
    // Comparing the two after more drawing shows whether the handed-over memory was written
    // between frames.
    const ScreenMemory* const handedPixels = host.handedPixels;
    const Palette* const handedPalette = host.handedPalette;
    const ScreenMemory shown = host.lastPixels;
    const Palette shownPalette = host.lastPalette;

    console.locate(1, 1);
    console.printLine("drawn");
    console.drawFilledBox(100, 100, 200, 150, 4);
    console.drawLine(0, 199, 319, 0, 9);
    console.writePalettePort(kPaletteWriteIndexPort, 15);
    console.writePaletteData(std::array<std::uint8_t, 3>{1, 2, 3});
    EXPECT_TRUE(*handedPixels == shown);
    EXPECT_TRUE(*handedPalette == shownPalette);

    EXPECT_EQ(console.pollKey(), "");
    // The second frame arrives in the same memory as the first, so a host holding the pointer sees
    // it there.
    EXPECT_EQ(host.handedPixels, handedPixels);
    EXPECT_TRUE(*handedPixels == console.screenMemory());
    EXPECT_EQ(textAt(*handedPixels, 1, 1, 5), "drawn");
    EXPECT_EQ((*handedPalette)[15], (Rgb6{1, 2, 3}));
}

// One changed pixel anywhere is a new frame, however little else changed:
// the first and last pixels, and the pixels either side of a text row's
// foot.
TEST_F(GraphicsConsole, ASinglePixelChangedAnywhereIsANewFrame) {
    host.endOfInputWhenEmpty = false;
    EXPECT_EQ(console.pollKey(), "");
    int frames = host.framesShown;
    // The middle two are the last pixel of row 7 and the first of row 8, on either side of the
    // boundary between text rows 1 and 2.
    for (const std::size_t offset : {std::size_t{0}, std::size_t{8 * kScreenWidth - 1}, std::size_t{8 * kScreenWidth},
                                     std::size_t{kScreenBytes - 1}}) {
        // XOR with a value other than zero changes the pixel whatever it held, so a frame is due
        // each time.
        console.screenMemory()[offset] ^= 0x5A;
        EXPECT_EQ(console.pollKey(), "");
        EXPECT_EQ(host.framesShown, ++frames) << offset;
        EXPECT_TRUE(host.lastPixels == console.screenMemory()) << offset;
        EXPECT_EQ(console.pollKey(), "");
        EXPECT_EQ(host.framesShown, frames) << offset << ": nothing changed since";
    }
}

// The Console compares and hands over only what its drawing touched; these
// catch a drawing call whose change that bookkeeping misses. Each call runs
// on a screen already shown with text and lines on it; the frame handed
// over next must be the screen, flagged in exactly the bands that differ
// from the frame before (found here by comparing the two frames).
struct DrawingCase {
    const char* name;
    // Takes the Console by non-const reference, so screenMemory() inside a case is the writable
    // overload.
    std::function<void(Console&)> draw;
};

TEST_F(GraphicsConsole, EveryDrawingCallsChangeIsShownInTheBandsItChanged) {
    const DrawingCase cases[] = {
        {"text on row 25", [](Console& c) { c.locate(25, 40); c.printCharacters("z"); }},
        {"text over a line", [](Console& c) { c.locate(3, 1); c.printLine("abc"); }},
        {"text wrapping onto the next row", [](Console& c) { c.locate(12, 39); c.printCharacters("wxyz"); }},
        {"a character erased", [](Console& c) { c.locate(2, 2); c.eraseCharacterBefore(); }},
        {"a number over a longer one", [](Console& c) { c.locate(2, 1); c.printNumberLine(9); }},
        {"horizontal line", [](Console& c) { c.drawLine(1, 191, 320, 191, 100); }},
        {"vertical line across every band", [](Console& c) { c.drawLine(300, 0, 300, 199, 7); }},
        {"slanted line", [](Console& c) { c.drawLine(0, 0, 60, 199, 9); }},
        {"two-pixel segment at a band's foot", [](Console& c) { c.drawLine(100, 7, 101, 7, 44); }},
        {"box", [](Console& c) { c.drawFilledBox(13, 30, 17, 90, 3); }},
        {"box over whole rows", [](Console& c) { c.drawFilledBox(0, 40, 319, 47, 5); }},
        {"box over the whole screen in its colour", [](Console& c) { c.drawFilledBox(0, 0, 319, 199, 0); }},
        {"box over the whole screen in another colour", [](Console& c) { c.drawFilledBox(319, 199, 0, 0, 6); }},
        {"clear", [](Console& c) { c.clearScreen(); }},
        {"scroll", [](Console& c) { c.locate(24, 1); c.newLine(); }},
        {"screen memory, last pixel", [](Console& c) { c.screenMemory()[kScreenBytes - 1] = 77; }},
        {"screen memory, first pixel of a band", [](Console& c) { c.screenMemory()[8 * kScreenWidth * 9] = 78; }},
        {"screen memory of an area, its corners",
         [](Console& c) {
             // The area is given as first row, last row, first column, last column, all inclusive:
             // these two stores are its opposite corners. Indexing still counts from the start of
             // the whole screen, not of the area.
             std::uint8_t* const pixels = c.screenMemory(ScreenArea{100, 130, 17, 200}).data();
             pixels[100 * kScreenWidth + 17] = 1;
             pixels[130 * kScreenWidth + 200] = 2;
         }},
    };
    host.endOfInputWhenEmpty = false;
    for (const DrawingCase& c : cases) {
        // Rebuilds the same backdrop for each case, with text on rows 1, 4, 7 and so on to 22 and
        // two lines across it. The poll afterwards makes that the frame the case is measured
        // against.
        console.clearScreen();
        for (std::int16_t row = 1; row <= 24; row += 3) {
            console.locate(row, 1);
            console.printLine("SUN : 3100 PROCESSING...");
        }
        console.drawLine(1, 191, 1, 1, 100);
        console.drawLine(0, 20, 319, 20, 50);
        console.pollKey();
        const ScreenMemory before = host.lastPixels;
        const int framesBefore = host.framesShown;

        c.draw(console);
        console.pollKey();

        // Read through the const overload, so the check does not itself request writable screen
        // memory.
        const ScreenMemory& screen = std::as_const(console).screenMemory();
        // Bit n is set when band n differs from the frame before. The flags handed over must equal
        // this exactly: a band left out would leave old pixels with the host, and an additional
        // one would report a change that did not happen.
        std::uint32_t differing = 0;
        for (int band = 0; band < kBandCount; ++band) {
            const auto start = before.begin() + band * kBandBytes;
            if (!std::equal(start, start + kBandBytes, screen.begin() + band * kBandBytes)) {
                differing |= std::uint32_t{1} << band;
            }
        }
        ASSERT_NE(differing, 0u) << c.name << ": the case changes nothing";
        EXPECT_EQ(host.framesShown, framesBefore + 1) << c.name;
        EXPECT_TRUE(host.lastPixels == screen) << c.name;
        EXPECT_EQ(host.lastChange.bands, differing) << c.name;
        EXPECT_FALSE(host.lastChange.palette) << c.name;
    }
}

// A cell whose text is printed again is repainted when anything but that
// text has drawn on it since, however little.
TEST_F(GraphicsConsole, TextPrintedAgainOverOtherDrawingIsRepainted) {
    // The tested cell, row 10, column 11, covers x 80 to 87 and y 72 to 79, and each case disturbs
    // it, some by a single pixel such as its corner (87, 79). In the scroll case the B from row 11
    // moves up into the cell, so remembering that A was last printed at this position is not
    // enough.
    const DrawingCase cases[] = {
        {"graph segment through the cell", [](Console& c) { c.drawLine(80, 75, 81, 75, 200); }},
        {"axis down the cell", [](Console& c) { c.drawLine(87, 191, 87, 1, 100); }},
        {"box over one pixel of it", [](Console& c) { c.drawFilledBox(84, 72, 84, 72, 15); }},
        {"slanted line", [](Console& c) { c.drawLine(78, 70, 90, 82, 50); }},
        {"screen memory", [](Console& c) { c.screenMemory()[76 * kScreenWidth + 83] ^= 1; }},
        {"screen memory of an area over one pixel of it",
         [](Console& c) { c.screenMemory(ScreenArea{79, 79, 87, 87})[79 * kScreenWidth + 87] ^= 1; }},
        {"clear", [](Console& c) { c.clearScreen(); }},
        {"box over the whole screen", [](Console& c) { c.drawFilledBox(0, 0, 319, 199, 0); }},
        {"scroll bringing another text up", [](Console& c) { c.locate(11, 11); c.printCharacters("B");
                                                              c.locate(24, 1); c.newLine(); }},
        {"another text", [](Console& c) { c.locate(10, 11); c.printCharacters("C"); }},
    };
    host.endOfInputWhenEmpty = false;
    for (const DrawingCase& c : cases) {
        console.clearScreen();
        console.locate(10, 11);
        console.printCharacters("A");
        // Has the A shown before the disturbance, so printing it again could be mistaken for a
        // repeat that needs no painting.
        console.pollKey();

        c.draw(console);
        console.locate(10, 11);
        console.printCharacters("A");
        console.pollKey();

        EXPECT_EQ(textAt(host.lastPixels, 10, 11, 1), "A") << c.name;
        EXPECT_TRUE(host.lastPixels == std::as_const(console).screenMemory()) << c.name;
    }
}

// Graphics drawn over text printed just before, no frame shown between,
// lies on top of it, each call over the one before; a clear leaves none of
// the text.
TEST_F(GraphicsConsole, GraphicsDrawnAfterTextCoverIt) {
    console.locate(10, 11);  // the cell of x 80-87, y 72-79
    console.printCharacters("A");
    console.drawLine(80, 72, 87, 79, 50);  // the cell's diagonal
    console.drawLine(80, 75, 87, 75, 200);
    console.drawFilledBox(84, 72, 84, 73, 44);
    // Text still waiting to be painted must be stored before writable memory is handed out, or the
    // glyph would later cover this pixel.
    console.screenMemory()[78 * kScreenWidth + 87] = 9;
    host.endOfInputWhenEmpty = false;
    console.pollKey();
    // Point (83, 75) is on both the diagonal and the horizontal line and takes the later colour,
    // 200. Point (82, 79) is touched by none of the later calls and keeps the 0 of the glyph's
    // cell.
    const std::pair<std::pair<int, int>, std::uint8_t> expected[] = {
        {{81, 73}, 50}, {{85, 77}, 50}, {{81, 75}, 200}, {{83, 75}, 200}, {{84, 73}, 44}, {{87, 78}, 9}, {{82, 79}, 0},
    };
    for (const auto& [point, colour] : expected) {
        EXPECT_EQ(pixelAt(console, point.first, point.second), colour) << point.first << "," << point.second;
        EXPECT_EQ(host.lastPixels[static_cast<std::size_t>(point.second * kScreenWidth + point.first)], colour);
    }

    console.locate(3, 1);
    console.printLine("gone");
    // The text has not been shown yet, so the clear must also drop it from whatever is waiting, or
    // it would appear in the next frame.
    console.clearScreen();
    console.pollKey();
    EXPECT_EQ(rowText(host.lastPixels, 3), std::string(40, ' '));
}

// The graph draws its vertical axis again on every generation, after
// whatever crossed it: the axis is whole again each time.
TEST_F(GraphicsConsole, AVerticalLineDrawnAgainGoesOverWhateverCrossedIt) {
    // Each case spoils the line at x 1, y 1 to 191, or draws something near it that could upset a
    // record of it: at its ends, in its middle, several times, in its own column, or by wiping the
    // screen.
    const DrawingCase crossings[] = {
        {"text in column 1", [](Console& c) { c.locate(6, 1); c.printLine("SUN : 3100"); }},
        {"text shown first", [](Console& c) { c.locate(25, 1); c.printLine("x"); c.pollKey(); }},
        {"horizontal line", [](Console& c) { c.drawLine(0, 100, 5, 100, 50); }},
        {"segment on the axis only", [](Console& c) { c.drawLine(1, 150, 1, 150, 44); }},
        {"crossed at its foot", [](Console& c) { c.drawLine(0, 191, 1, 191, 44); }},
        {"crossed at its head", [](Console& c) { c.drawLine(1, 1, 2, 1, 44); }},
        {"crossed three times", [](Console& c) { c.locate(2, 1); c.printLine("|"); c.drawLine(0, 150, 1, 150, 9);
                                                  c.drawLine(1, 30, 1, 31, 9); }},
        {"box", [](Console& c) { c.drawFilledBox(0, 30, 2, 31, 9); }},
        {"slanted line", [](Console& c) { c.drawLine(0, 10, 3, 13, 7); }},
        {"screen memory", [](Console& c) { c.screenMemory()[60 * kScreenWidth + 1] = 3; }},
        {"screen memory of an area", [](Console& c) { c.screenMemory(ScreenArea{60, 60, 1, 1})[60 * kScreenWidth + 1] = 3; }},
        {"scroll", [](Console& c) { c.locate(24, 1); c.newLine(); }},
        {"clear", [](Console& c) { c.clearScreen(); }},
        {"box over the whole screen", [](Console& c) { c.drawFilledBox(0, 0, 319, 199, 0); }},
        {"the same line in another colour", [](Console& c) { c.drawLine(1, 191, 1, 1, 50); }},
        {"short lines in its column, apart", [](Console& c) { c.drawLine(1, 10, 1, 20, 100); c.drawLine(1, 30, 1, 40, 100);
                                                            c.drawLine(1, 35, 1, 60, 7); c.drawLine(1, 1, 1, 5, 100); }},
    };
    host.endOfInputWhenEmpty = false;
    // The screen is not cleared between cases, so each starts among the remains of those before
    // it.
    for (const DrawingCase& c : crossings) {
        // The line is drawn twice so that a repeat over an intact line comes first. The third
        // call, after the crossing, looks the same but must not be skipped as a repeat.
        console.drawLine(1, 191, 1, 1, 100);
        console.drawLine(1, 191, 1, 1, 100);
        c.draw(console);
        console.drawLine(1, 191, 1, 1, 100);
        console.pollKey();
        for (int y = 1; y <= 191; ++y) {
            ASSERT_EQ(pixelAt(console, 1, y), 100) << c.name << ", y " << y;
        }
        EXPECT_TRUE(host.lastPixels == std::as_const(console).screenMemory()) << c.name;
    }
}

// The Console paints text late, keeps the axis beside the glyphs it crosses
// and skips what is drawn again: whatever it puts off, every frame it
// shows, and the screen read back, equal the screen as a machine that
// stores every pixel at once would have it. Random drawing in the graph's
// manner (text over the axis column, the axis again, segments, boxes,
// other tall lines, pixels, scrolls, clears), a frame now and then.
TEST_F(GraphicsConsole, WhatItPutsOffNeverShowsAnotherScreenThanStoringAtOnce) {
    // A fixed seed makes the sequence the same on each run, so a failing step number can be
    // reproduced.
    std::uint32_t seed = 20270102;
    // A linear congruential generator that relies on unsigned wrap at 32 bits. The low 8 bits are
    // dropped because they repeat after short periods in such a generator. The result is 0 to
    // bound - 1, and bound must not be 0.
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % bound);
    };
    const std::uint8_t colours[] = {0, 7, 15, 100};
    ScreenMemory expected{};
    // Draws on the Console and stores the same pixels in the model at once. The model's loops are
    // clamped to the screen, so ends such as x 320 are cut off as the Console must cut them.
    const auto box = [&](int x1, int y1, int x2, int y2, std::uint8_t colour) {
        console.drawFilledBox(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                              static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), colour);
        for (int y = std::max(0, std::min(y1, y2)); y <= std::min(kScreenHeight - 1, std::max(y1, y2)); ++y) {
            for (int x = std::max(0, std::min(x1, x2)); x <= std::min(kScreenWidth - 1, std::max(x1, x2)); ++x) {
                expected[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
            }
        }
    };
    host.endOfInputWhenEmpty = false;
    for (int step = 0; step < 20000; ++step) {
        // Out of 100: 35 text, 20 axis, 10 other tall lines, 15 segments or boxes, 3 the
        // horizontal axis, 3 single pixels, 1 scroll, 1 clear and 12 polls. About seven drawing
        // steps thus pile up between frames, leaving work to be put off.
        const int action = next(100);
        if (action < 35) {  // text, often in the axis's column
            const int row = 1 + next(24);
            // The column is at most 36 and the text at most four characters, so it ends by column
            // 39 and never wraps; paintText is given just a single row and column. Rows stop at
            // 24.
            const int column = next(2) == 0 ? 1 : 1 + next(36);
            std::string text;
            for (int i = 0, length = 1 + next(4); i < length; ++i) {
                text += static_cast<char>(next(3) == 0 ? ' ' : 'A' + next(26));
            }
            console.locate(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
            console.printCharacters(text);
            test::paintText(expected, row, column, text);
        } else if (action < 55) {  // the axis
            // The usual colour 100 comes up in 18 of these 20 values; the other two may change it,
            // which must end any treatment of the line as already drawn.
            box(1, 191, 1, 1, action < 53 ? 100 : colours[next(4)]);
        } else if (action < 65) {  // another tall line, over text or not
            // Half of these lines go through x 9, inside column 2, where text starting in column 1
            // often reaches.
            const int x = next(2) == 0 ? 9 : next(kScreenWidth);
            box(x, next(40), x, 100 + next(100), colours[next(4)]);
        } else if (action < 80) {  // a segment or a small box, sometimes across the axis
            const int x = next(3) == 0 ? next(4) : next(kScreenWidth);
            const int y = next(kScreenHeight);
            box(x, y, x + next(3), y + next(2) * next(12), colours[next(4)]);
        } else if (action < 83) {  // the horizontal axis
            box(1, 191, 320, 191, 100);
        } else if (action < 86) {  // a pixel through screen memory
            const int x = next(16);
            const int y = next(kScreenHeight);
            const auto colour = colours[next(4)];
            console.screenMemory(ScreenArea{y, y, x, x})[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
            expected[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
        } else if (action < 87) {  // a scroll
            console.locate(24, 1);
            console.newLine();
            // Moves text rows 2 to 24 up by one, 8 pixel rows each, then blanks row 24 and leaves
            // row 25 alone. The ranges overlap, which std::copy allows here because the
            // destination starts before the source.
            std::copy(expected.begin() + 8 * kScreenWidth, expected.begin() + 24 * 8 * kScreenWidth, expected.begin());
            std::fill(expected.begin() + 23 * 8 * kScreenWidth, expected.begin() + 24 * 8 * kScreenWidth, 0);
        } else if (action < 88) {
            console.clearScreen();
            expected.fill(0);
        } else {
            console.pollKey();
            // Stops at the first frame that differs, so the reported step is close to the drawing
            // that caused it.
            ASSERT_TRUE(host.lastPixels == expected) << "the frame shown after step " << step;
        }
    }
    // No poll comes before this: reading the screen back must also include text that is still
    // waiting to be painted.
    EXPECT_TRUE(std::as_const(console).screenMemory() == expected);
}

// The loader fills the whole screen before every picture, and the Console
// stores only into the cells drawn on since the screen was last all of the
// colour. Whatever drew there, in whatever colour the screen was, nothing
// of it is left, and the frame shown next is the filled screen; a second
// fill changes nothing and hands over no frame.
TEST_F(GraphicsConsole, AWholeScreenBoxLeavesNothingOfWhatWasDrawnBefore) {
    const DrawingCase cases[] = {
        {"nothing", [](Console&) {}},
        {"text shown", [](Console& c) { c.locate(25, 40); c.printCharacters("z"); c.pollKey(); }},
        {"text not yet painted", [](Console& c) { c.locate(3, 5); c.printLine("queued"); }},
        {"horizontal line", [](Console& c) { c.drawLine(3, 17, 250, 17, 6); }},
        {"vertical line", [](Console& c) { c.drawLine(300, 0, 300, 199, 7); }},
        {"slanted line", [](Console& c) { c.drawLine(0, 0, 319, 199, 9); }},
        {"box", [](Console& c) { c.drawFilledBox(13, 30, 17, 90, 3); }},
        {"box over whole rows", [](Console& c) { c.drawFilledBox(0, 40, 319, 47, 5); }},
        {"scroll", [](Console& c) { c.locate(24, 1); c.printLine("up"); c.newLine(); }},
        {"screen memory", [](Console& c) { c.screenMemory()[123 * kScreenWidth + 201] = 4; }},
        {"screen memory of an area", [](Console& c) { c.screenMemory(ScreenArea{84, 199, 144, 175})[199 * kScreenWidth + 175] = 4; }},
        {"a whole-screen box in another colour", [](Console& c) { c.drawFilledBox(0, 0, 319, 199, 200); }},
        {"that, then a pixel in a cell of its own",
         [](Console& c) {
             // The area spans the corner where four character cells meet, and the store goes into
             // the cell of row 2, column 2. When the fill that follows is also in 200, that pixel
             // is the only one left to put right.
             c.drawFilledBox(0, 0, 319, 199, 200);
             c.screenMemory(ScreenArea{7, 8, 7, 8})[8 * kScreenWidth + 8] = 1;
         }},
    };
    host.endOfInputWhenEmpty = false;
    // After the clear, 0 is the colour the screen already has, so only what the case drew needs
    // restoring, whereas 200 has to reach the untouched cells too.
    for (const std::uint8_t colour : {0, 200}) {
        for (const DrawingCase& c : cases) {
            console.clearScreen();
            console.pollKey();
            c.draw(console);
            console.drawFilledBox(0, 0, 319, 199, colour);
            console.pollKey();

            const ScreenMemory& screen = std::as_const(console).screenMemory();
            // The unary plus in the message prints the colour as a number; a std::uint8_t would be
            // written as a character.
            EXPECT_EQ(std::count(screen.begin(), screen.end(), colour), kScreenBytes) << c.name << ", colour " << +colour;
            EXPECT_TRUE(host.lastPixels == screen) << c.name << ", colour " << +colour;
            const int frames = host.framesShown;
            console.drawFilledBox(0, 0, 319, 199, colour);
            console.pollKey();
            EXPECT_EQ(host.framesShown, frames) << c.name << ", colour " << +colour;
        }
    }
}

// The simulation screen blanks its population rows and prints them again
// on every pass, and redraws the graph's axes over themselves: drawing
// that ends with the pixels as shown hands over no frame.
TEST_F(GraphicsConsole, DrawingThatLeavesTheFrameAsShownIsNoNewFrame) {
    host.endOfInputWhenEmpty = false;
    console.drawLine(1, 191, 1, 1, 100);
    console.locate(6, 1);
    console.printLine("SUN : 3100");
    console.pollKey();
    const int frames = host.framesShown;

    // Redrawing the line puts it over the text of row 6 in column 1. The text has to be printed
    // after it, as it was the first time, for the pixels to end as they were shown.
    console.drawLine(1, 191, 1, 1, 100);
    console.locate(6, 1);
    console.printLine("               ");
    console.locate(6, 1);
    console.printLine("SUN : 3100");
    // Sets one pixel and puts it back to its earlier 0. The cell has been drawn on, yet its
    // content is the same, so the decision must rest on pixels and not on which calls were made.
    console.drawLine(200, 100, 200, 100, 9);
    console.drawLine(200, 100, 200, 100, 0);
    console.pollKey();
    EXPECT_EQ(host.framesShown, frames);
    EXPECT_TRUE(host.lastPixels == std::as_const(console).screenMemory());
}

// The Break event uses up the first poll, which returns an empty string instead of passing on to
// the s behind it.
TEST_F(GraphicsConsole, PollKeyReturnsKeysAndSwallowsCtrlBreak) {
    host.endOfInputWhenEmpty = false;
    host.queueEvent({InputKind::Break, {}});
    host.typeKeys("s");
    // This key is two bytes starting with a zero byte. It is built from a list of characters
    // because a C string would end at that zero.
    host.queueEvent({InputKind::Key, std::string{'\0', '\x48'}});
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(console.pollKey(), "s");
    EXPECT_EQ(console.pollKey(), std::string({'\0', '\x48'}));
    EXPECT_EQ(console.pollKey(), "");
}

TEST_F(GraphicsConsole, TellsTheHostTheKindOfEachWaitWhenItChanges) {
    host.endOfInputWhenEmpty = false;
    console.pollKey(WaitKind::CommandPoll);
    console.pollKey(WaitKind::CommandPoll);
    console.pollInput(WaitKind::LineInput);
    console.pollKey();
    console.pollKey();
    // Five waits give three reports: repeats of a kind are not passed on, and pollKey() without an
    // argument waits as Other.
    const std::vector<WaitKind> expected = {WaitKind::CommandPoll, WaitKind::LineInput, WaitKind::Other};
    EXPECT_EQ(host.waitKinds, expected);
}

TEST_F(GraphicsConsole, EndOfInputAndClosingTheWindowEndTheProgram) {
    const std::pair<InputKind, int> cases[] = {{InputKind::EndOfInput, kExitScriptEnded}, {InputKind::Quit, kExitNormal}};
    for (const auto& [kind, status] : cases) {
        // Ending the program leaves graphics mode, so each case needs a host and Console of its
        // own instead of the fixture's.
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
        // By the time ProgramEnd reaches the caller the display has been given back, once.
        EXPECT_EQ(windowHost.graphicsModeExits, 1);
    }
}

TEST_F(GraphicsConsole, EndProgramShowsTheLastFrameAndGivesTheDisplayBack) {
    console.printLine("bye");
    try {
        // The text was printed without a poll after it, so endProgram itself has to hand over the
        // final frame before leaving graphics mode and throwing.
        console.endProgram(kExitNormal);
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitStatus, kExitNormal);
    }
    EXPECT_EQ(textAt(host.lastPixels, 1, 1, 3), "bye");
    EXPECT_EQ(host.graphicsModeExits, 1);
    EXPECT_FALSE(console.inGraphicsMode());
}

// Graphics mode is not entered here. printLine adds the line break itself, while printCharacters
// leaves the line open until newLine. On ending there is no graphics screen to leave, so the exit
// count stays 0.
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
