#include "console/StandardPalette.h"

#include <cstddef>
#include <cstdint>

namespace foodweb {

namespace {

constexpr Rgb6 kTextColours[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// For each brightness and saturation: the five component levels from the
// lowest to the highest that one hue cycle steps through.
constexpr std::uint8_t kLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// One cycle of 24 hues from blue through magenta, red, yellow, green and
// cyan back towards blue, as level numbers (0 lowest .. 4 highest).
constexpr std::uint8_t kHueCycle[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

Palette buildStandardPalette() {
    Palette palette{};
    for (std::size_t i = 0; i < 16; ++i) {
        palette[i] = kTextColours[i];
        palette[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
    }
    std::size_t index = 32;
    for (const auto& levels : kLevels) {
        for (const auto& hue : kHueCycle) {
            palette[index++] = {levels[hue[0]], levels[hue[1]], levels[hue[2]]};
        }
    }
    return palette;  // 248-255 stay black
}

}  // namespace

const Palette& standardPalette() {
    static const Palette palette = buildStandardPalette();
    return palette;
}

}  // namespace foodweb
