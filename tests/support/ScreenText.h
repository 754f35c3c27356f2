// Reads text back from screen memory, cell by cell, for tests.
#pragma once

#include <string>

#include "console/Console.h"
#include "console/Font8x8.h"

namespace foodweb::testing {

// The character whose glyph fills cell (row, column) in colour 15 on 0;
// ' ' for an all-0 cell, '#' for anything else.
inline char characterAt(const ScreenMemory& screen, int row, int column) {
    auto cellMatches = [&](const Glyph& glyph) {
        for (int dy = 0; dy < 8; ++dy) {
            for (int dx = 0; dx < 8; ++dx) {
                const std::uint8_t pixel = screen[static_cast<std::size_t>(((row - 1) * 8 + dy) * kScreenWidth + (column - 1) * 8 + dx)];
                const bool lit = (glyph[dy] & (0x80 >> dx)) != 0;
                if (pixel != (lit ? kTextColour : kTextBackground)) {
                    return false;
                }
            }
        }
        return true;
    };
    for (int code = 32; code < 127; ++code) {
        if (cellMatches(glyphFor(static_cast<unsigned char>(code)))) {
            return static_cast<char>(code);
        }
    }
    return '#';
}

// `length` characters from (row, column) on one row.
inline std::string textAt(const ScreenMemory& screen, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c) {
        text.push_back(characterAt(screen, row, c));
    }
    return text;
}

// A whole row of 40 characters.
inline std::string rowText(const ScreenMemory& screen, int row) { return textAt(screen, row, 1, kTextColumns); }

}  // namespace foodweb::testing
