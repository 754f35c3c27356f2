// Paints text cells into screen memory the way the Console does, for
// tests that read frames back. Rows and columns are counted from 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/Font8x8.h"
#include "host/Host.h"

namespace foodweb::test {

inline void paintCell(ScreenMemory& screen, int row, int column, unsigned char code, std::uint8_t ink = 15,
                      std::uint8_t paper = 0) {
    const Glyph& glyph = glyphFor(code);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inked = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            screen[static_cast<std::size_t>(((row - 1) * 8 + y) * kScreenWidth + (column - 1) * 8 + x)] =
                inked ? ink : paper;
        }
    }
}

inline void paintText(ScreenMemory& screen, int row, int column, std::string_view text) {
    for (char character : text) {
        paintCell(screen, row, column++, static_cast<unsigned char>(character));
    }
}

}  // namespace foodweb::test
