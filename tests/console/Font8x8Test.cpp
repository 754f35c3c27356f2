#include "console/Font8x8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace foodweb {
namespace {

constexpr std::string_view kDescenders = ",;_gjpqy";

TEST(Font8x8, SpaceAndCodesOutsidePrintableAsciiAreBlank) {
    const Glyph blank{};
    EXPECT_EQ(glyphFor(' '), blank);
    for (int code : {0, 1, 31, 127, 128, 200, 255}) {
        EXPECT_EQ(glyphFor(static_cast<unsigned char>(code)), blank) << "code " << code;
    }
}

// Every printable glyph has ink and leaves the right column blank, and only
// descenders use the bottom row, so neighbouring cells never touch.
TEST(Font8x8, PrintableGlyphsHaveInkAndKeepClearOfTheirNeighbours) {
    for (int code = 33; code <= 126; ++code) {
        const Glyph& glyph = glyphFor(static_cast<unsigned char>(code));
        const char character = static_cast<char>(code);
        int inkRows = 0;
        for (std::uint8_t row : glyph) {
            inkRows += row != 0 ? 1 : 0;
            EXPECT_EQ(row & 0x01, 0) << "column 7 of '" << character << "'";
        }
        EXPECT_GT(inkRows, 0) << "'" << character << "'";
        const bool descends = kDescenders.find(character) != std::string_view::npos;
        EXPECT_EQ(glyph[7] != 0, descends) << "row 7 of '" << character << "'";
    }
}

}  // namespace
}  // namespace foodweb
