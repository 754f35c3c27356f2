// The colours the population graph draws in. The title picture's colour map
// decides what these palette indexes look like, so the tool that draws the
// picture reads them from here as the graph does.
#pragma once

#include <array>
#include <cstdint>

#include "console/Numbers.h"

namespace foodweb {

inline constexpr std::int16_t kGraphAxisColour = 100;
inline constexpr std::int16_t kGraphSunlightColour = 50;

// Colour number of species i: 100, 200, 300, 400, ... in 16-bit arithmetic.
constexpr std::int16_t graphSpeciesColour(std::int16_t species) {
    return wrappingAdd(wrappingMultiply(100, species), 100);
}

// The palette index a colour number is drawn in: the 256-colour screen uses
// its low 8 bits, so species 2 and 3 (300, 400) show as 44 and 144.
constexpr std::uint8_t graphPaletteIndex(std::int16_t colour) { return static_cast<std::uint8_t>(colour & 0xFF); }

// The palette indexes of the series the starting web draws: the sunlight,
// then species 0 to 3 (Grass, Rabbit, Fox and the unnamed species 3).
inline constexpr std::array<std::uint8_t, 5> kGraphSeriesIndexes = {
    graphPaletteIndex(kGraphSunlightColour), graphPaletteIndex(graphSpeciesColour(0)),
    graphPaletteIndex(graphSpeciesColour(1)), graphPaletteIndex(graphSpeciesColour(2)),
    graphPaletteIndex(graphSpeciesColour(3)),
};

}  // namespace foodweb
