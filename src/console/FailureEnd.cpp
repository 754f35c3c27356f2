/*
 * Ends a failed run in two separate steps: the report, and a key wait that a break in line input
 * reaches without one.
 */
#include "console/FailureEnd.h"

namespace foodweb {

void printRuntimeFailureReport(Console& console, const RuntimeFailure& failure) {
    const std::string report = runtimeFailureReport(failure);
    console.newLine();
    console.printLine(report);
    // The report text carries no line end of its own.
    console.writeDiagnostic(report + "\n");
}

void failureEnd(Console& console, int exitStatus) {
    console.newLine();
    console.printCharacters("Hit any key to return to system");
    console.waitForFailureKey();
    console.newLine();
    console.endProgram(exitStatus);
}

}  // namespace foodweb
