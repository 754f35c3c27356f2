// Everything the program keeps for the whole run: the food web and the
// graph-only flag. It starts all zero and empty and is never reset.
//
// The menu's choice, the latest key and the rate editor's species and rate
// kind are not kept here: each is read only in the pass or the visit that
// sets it, so they are locals there.
#pragma once

#include "sim/Ecosystem.h"
#include "sim/GraphObserver.h"

namespace foodweb {

struct ProgramState {
    Ecosystem ecosystem;
    bool graphOnly = false;  // set by "g" and kept for the rest of the run
    GraphObserver* graphObserver = nullptr;  // told of every point plotted, when set
};

}  // namespace foodweb
