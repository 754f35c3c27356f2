// Everything the program keeps for the whole run: the food web and the
// values that the menu, the simulation screen and the rate editor read
// back between visits. It starts all zero and empty and is never reset.
#pragma once

#include <cstdint>
#include <string>

#include "sim/Ecosystem.h"
#include "sim/GraphObserver.h"

namespace foodweb {

struct ProgramState {
    Ecosystem ecosystem;
    std::int16_t menuChoice = 0;  // the number last accepted at the menu
    bool graphOnly = false;       // set by "g" and kept for the rest of the run
    std::string commandKey;       // the latest key poll of the simulation screen or the rate editor
    std::int16_t editedSpecies = 0;
    std::string rateKind;         // "b" birth rate, "d" death rate, anything else neither
    GraphObserver* graphObserver = nullptr;  // told of every point plotted, when set
};

}  // namespace foodweb
