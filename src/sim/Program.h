// The program from its first screen to its end, on a Console.
#pragma once

#include "console/Console.h"
#include "sim/GraphObserver.h"

namespace foodweb {

// The title screens, the main menu, then the normal end. A run-time failure
// is reported and ends through the failure end. Returns the exit status the
// run ended with. `graphObserver`, when given, is told of every point the
// population graph plots.
int runProgram(Console& console, GraphObserver* graphObserver = nullptr);

}  // namespace foodweb
