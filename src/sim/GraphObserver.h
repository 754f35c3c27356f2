// Told of every point the population graph plots, so that the numbers can
// leave the program (the app layer writes them as CSV) without the
// simulation knowing where they go. The simulation screen calls it right
// after each drawing of the graph, before the population checks, so the
// values are exactly those the segments were drawn for.
#pragma once

#include "sim/Ecosystem.h"

namespace foodweb {

class GraphObserver {
public:
    virtual ~GraphObserver() = default;

    // The graph has just been drawn for `ecosystem`'s generation, sunlight
    // and populations 0 to lastSpecies (the generation already set back
    // to 0 at the wrap). `newSetup` is true for the first drawing after a
    // Basic Setup, false after a step or the rate editor.
    virtual void pointPlotted(const Ecosystem& ecosystem, bool newSetup) = 0;
};

}  // namespace foodweb
