// One generation as the user sees it: the simulation screen's key poll
// hands over the frame and reads "s", the panel rows are repainted, the
// step runs, and the loop head draws the graph segments and (in panel mode)
// the header, the population checks and the blanked rows. Each iteration is
// one "s" key, through the real simulation loop on a Console whose host
// costs nothing.

#include <benchmark/benchmark.h>

#include "BenchHost.h"
#include "console/Console.h"
#include "console/RuntimeFailure.h"
#include "sim/Ecosystem.h"
#include "sim/ProgramState.h"
#include "sim/SimulationScreen.h"

namespace {

using foodweb::InputEvent;
using foodweb::InputKind;

void generation(benchmark::State& state, bool graphOnly) {
    foodweb::ProgramState program;
    foodweb::applyBasicSetup(program.ecosystem);
    program.graphOnly = graphOnly;
    // Every key poll is one iteration's "s"; "q" leaves once the
    // benchmark has enough.
    foodweb::bench::BenchHost host([&state] {
        return InputEvent{InputKind::Key, state.KeepRunning() ? "s" : "q"};
    });
    foodweb::Console console(host);
    console.setGraphicsMode();
    try {
        foodweb::runSimulation(console, program);
    } catch (const foodweb::RuntimeFailure& failure) {
        state.SkipWithError(failure.what());
    }
}

void panelMode(benchmark::State& state) { generation(state, false); }
void graphOnlyMode(benchmark::State& state) { generation(state, true); }

}  // namespace

BENCHMARK(panelMode)->Name("Generation/panel")->Unit(benchmark::kNanosecond);
BENCHMARK(graphOnlyMode)->Name("Generation/graph-only")->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
