// The population graph: for the current generation, one short horizontal
// segment per series (the sunlight and every species) at the height of its
// value, over both axes. Earlier segments stay on the screen, so the graph
// builds up from left to right; past the right edge it starts again at the
// left by setting the generation back to 0.
#pragma once

#include <cstdint>

#include "console/Console.h"
#include "console/Numbers.h"
#include "sim/Ecosystem.h"
#include "sim/GraphColours.h"

namespace foodweb {

// Pixels per generation and per individual (or unit of sunlight), at the
// exact single-precision values of 0.32 and 0.02. The y scale lying just
// below 0.02 is what puts odd multiples of 25 on the side towards the
// baseline.
inline constexpr double kGraphXScale = fromSingle(0.32f);
inline constexpr double kGraphYScale = fromSingle(0.02f);
inline constexpr std::int16_t kGraphBaseline = 190;  // y of the value 0
inline constexpr std::int16_t kGraphWrapX = 320;     // a sunlight x1 beyond this ends the sweep

// Draws the axes, the sunlight segment and the segments of species 0 to
// lastSpecies; sets the generation to 0 when the sweep has passed the right
// edge, before the species segments are drawn.
void drawPopulationGraph(Console& console, Ecosystem& ecosystem);
// The same without the axes: the one part of the graph that a generation
// changes (the benchmark's floor).
void drawPopulationSegments(Console& console, Ecosystem& ecosystem);

}  // namespace foodweb
