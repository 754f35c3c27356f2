/*
 * Checks that a screen is turned back into text by recognising the glyph in each cell. The tests
 * paint characters or single pixels into an otherwise black screen and compare the dump, whole or
 * by line. Blank cells come out as spaces, and a cell that matches no white-on-black glyph comes
 * out as a hash.
 */
#include "app/TextDump.h"

#include <gtest/gtest.h>

#include <string>

#include "support/CellDrawing.h"

namespace foodweb {
namespace {

using test::paintCell;
using test::paintText;

std::string dumpLine(const std::string& dump, int row) {
    // Rows count from 1, and each takes 40 characters and a line feed, so row 2 starts at offset
    // 41. The line feed is left out of the result.
    return dump.substr(static_cast<std::size_t>((row - 1) * 41), 40);
}

TEST(TextDump, AnEmptyScreenIs25LinesOf40Blanks) {
    const ScreenMemory screen{};
    std::string expected;
    for (int row = 0; row < 25; ++row) {
        expected += std::string(40, ' ') + "\n";
    }
    EXPECT_EQ(textDumpOf(screen), expected);
}

TEST(TextDump, ReadsBackEveryPrintableCharacterInItsCell) {
    ScreenMemory screen{};
    std::string printable;
    for (int code = 32; code <= 126; ++code) {
        printable += static_cast<char>(code);
    }
    // 95 characters over rows 1-3, ending in column 15 of row 3.
    paintText(screen, 1, 1, printable.substr(0, 40));
    paintText(screen, 2, 1, printable.substr(40, 40));
    paintText(screen, 3, 1, printable.substr(80));
    const std::string dump = textDumpOf(screen);
    EXPECT_EQ(dumpLine(dump, 1), printable.substr(0, 40));
    EXPECT_EQ(dumpLine(dump, 2), printable.substr(40, 40));
    EXPECT_EQ(dumpLine(dump, 3), printable.substr(80) + std::string(25, ' '));
}

TEST(TextDump, ACellThatIsNotAWhiteOnBlackGlyphIsAHash) {
    struct Case {
        const char* what;
        std::uint8_t ink;
        std::uint8_t paper;
    };
    for (const Case& c : {Case{"ink in colour 14", 14, 0}, Case{"paper in colour 1", 15, 1},
                          Case{"all ink", 15, 15}}) {
        SCOPED_TRACE(c.what);
        ScreenMemory screen{};
        // With ink and paper both 15 the whole cell is white, so no glyph can be told from it.
        paintCell(screen, 25, 40, 'A', c.ink, c.paper);
        EXPECT_EQ(dumpLine(textDumpOf(screen), 25), std::string(39, ' ') + "#");
    }
}

TEST(TextDump, OneStrayPixelMakesAGlyphCellAHash) {
    ScreenMemory screen{};
    paintText(screen, 12, 20, "AB");
    // Row 12 starts at y 88 and column 20 at x 152, so this is pixel 159, 95. The B beside it must
    // still be read.
    screen[static_cast<std::size_t>((11 * 8 + 7) * kScreenWidth + 19 * 8 + 7)] = 15;  // bottom-right pixel of the A
    EXPECT_EQ(dumpLine(textDumpOf(screen), 12), std::string(19, ' ') + "#B" + std::string(19, ' '));
}

TEST(TextDump, AnyNonZeroPixelMakesABlankCellAHash) {
    ScreenMemory screen{};
    screen[static_cast<std::size_t>(5 * kScreenWidth + 3)] = 1;  // cell 1,1
    EXPECT_EQ(dumpLine(textDumpOf(screen), 1), "#" + std::string(39, ' '));
}

}  // namespace
}  // namespace foodweb
