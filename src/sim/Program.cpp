/*
 * Runs the screens in order and turns the way the run ended into an exit status. Both the normal
 * and the failure end leave as a ProgramEnd exception, which also unwinds and frees the state.
 */
#include "sim/Program.h"

#include <memory>

#include "console/FailureEnd.h"
#include "console/ProgramEnd.h"
#include "console/RuntimeFailure.h"
#include "sim/MainMenu.h"
#include "sim/ProgramState.h"
#include "sim/TitleScreens.h"

namespace foodweb {

namespace {

[[noreturn]] void runToEnd(Console& console, GraphObserver* graphObserver) {
    // The food web holds some 40 KB of tables; it lives for the whole run.
    const auto state = std::make_unique<ProgramState>();
    state->graphObserver = graphObserver;
    showTitleScreens(console);
    runMainMenu(console, *state);
    console.endProgram(kExitNormal);
}

}  // namespace

int runProgram(Console& console, GraphObserver* graphObserver) {
    try {
        try {
            runToEnd(console, graphObserver);
        } catch (const RuntimeFailure& failure) {
            printRuntimeFailureReport(console, failure);
            // Called from the inner handler but still inside the outer try, so its ProgramEnd
            // reaches the catch below.
            failureEnd(console, kExitFailure);
        }
    } catch (const ProgramEnd& end) {
        return end.exitStatus;
    }
}

}  // namespace foodweb
