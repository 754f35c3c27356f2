// The simulation screen: the graph with, unless only the graph is shown, a
// status panel of the generation, the sunlight and the three named
// populations, driven by one-key commands.
//
//   "+" / "-"  sunlight up or down by 10 (never below 0)
//   "s"        one generation
//   "b"        the birth and death rate editor
//   "g"        graph only, for the rest of the run
//   "q"        back to the menu
#pragma once

#include <cstdint>

#include "console/Console.h"
#include "sim/Ecosystem.h"
#include "sim/ProgramState.h"

namespace foodweb {

inline constexpr std::int16_t kSunlightStep = 10;
inline constexpr std::int16_t kPopulationCap = 20000;
inline constexpr std::int16_t kCrashRefill = 10;  // what a negative population becomes

// Runs the loop head and the key poll until "q".
void runSimulation(Console& console, ProgramState& state);

// For species 0 to lastSpecies: a crash line at the cursor and a refill for
// a negative population, the cap for one above kPopulationCap.
void checkPopulations(Console& console, Ecosystem& ecosystem);

enum class PollOutcome {
    NextPass,  // no command left the poll
    LoopHead,  // a step ran or the rate editor returned: redraw
    Leave,     // "q": back to the menu
};

// One pass of the key poll: reads a key, repaints the sunlight and
// population rows in panel mode, and runs the command the key names.
PollOutcome pollCommands(Console& console, ProgramState& state);

}  // namespace foodweb
