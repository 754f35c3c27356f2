/*
 * Recovers text from pixels by going through the grid cell by cell. Each cell's 64 pixels are
 * packed into eight row bytes in the font's own layout, so that finding the character is a plain
 * comparison of glyphs. Nothing is carried from one cell to the next.
 */
#include "app/TextDump.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/Font8x8.h"

namespace foodweb {
namespace {

constexpr int kDumpRows = 25;
constexpr int kDumpColumns = 40;
constexpr int kCellSize = 8;
constexpr std::uint8_t kInk = 15;
constexpr std::uint8_t kPaper = 0;
constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kLastPrintable = 126;

// The cell's pixels as glyph rows, or nullopt when a pixel is neither ink
// nor paper.
std::optional<Glyph> cellPattern(const ScreenMemory& pixels, int row, int column) {
    Glyph pattern{};
    for (int y = 0; y < kCellSize; ++y) {
        for (int x = 0; x < kCellSize; ++x) {
            const std::size_t offset = static_cast<std::size_t>((row * kCellSize + y) * kScreenWidth +
                                                                column * kCellSize + x);
            const std::uint8_t pixel = pixels[offset];
            if (pixel == kInk) {
                // Bit 7 is the leftmost pixel, as in the font: x = 0 sets 0x80 and x = 7 sets
                // 0x01.
                pattern[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
            } else if (pixel != kPaper) {
                return std::nullopt;
            }
        }
    }
    return pattern;
}

char characterFor(const std::optional<Glyph>& pattern) {
    if (!pattern) {
        return '#';
    }
    // Codes are tried upwards, so the lowest wins if two glyphs look alike, and a blank cell
    // matches at 32, the first one tried.
    for (unsigned code = kFirstPrintable; code <= kLastPrintable; ++code) {
        if (glyphFor(static_cast<unsigned char>(code)) == *pattern) {
            return static_cast<char>(code);
        }
    }
    return '#';
}

}  // namespace

std::string textDumpOf(const ScreenMemory& pixels) {
    std::string dump;
    // 25 lines of 40 characters and a line end: 1025 bytes, reserved once.
    dump.reserve(kDumpRows * (kDumpColumns + 1));
    for (int row = 0; row < kDumpRows; ++row) {
        for (int column = 0; column < kDumpColumns; ++column) {
            dump += characterFor(cellPattern(pixels, row, column));
        }
        dump += '\n';
    }
    return dump;
}

}  // namespace foodweb
