// The end of the program after a run-time failure or a break: the report
// line, then "Hit any key to return to system" and one key.
#pragma once

#include "console/Console.h"
#include "console/RuntimeFailure.h"

namespace foodweb {

// New line, the report line, new line; copied to standard error.
void printRuntimeFailureReport(Console& console, const RuntimeFailure& failure);

// New line, "Hit any key to return to system", a short pause, typed-ahead
// keys dropped, one key, new line, then endProgram with the status.
[[noreturn]] void failureEnd(Console& console, int exitStatus);

}  // namespace foodweb
