// One generation as the user sees it: the simulation screen's key poll
// hands over the frame and reads "s", the panel rows are repainted, the
// step runs, and the loop head draws the graph segments and (in panel mode)
// the header, the population checks and the blanked rows. Each iteration is
// one "s" key, through the real simulation loop on a Console whose host
// costs nothing.
//
// The floor beside them: what a generation cannot do without, in-process
// on the same Console. The step, the graph's five segments (not its axes)
// and, in panel mode, only the numbers that a step changes (the generation
// and the populations) printed where the panel has them, then the frame
// handed over; no key poll, no panel text printed again.

#include <benchmark/benchmark.h>

#include "BenchHost.h"
#include "console/Console.h"
#include "console/RuntimeFailure.h"
#include "console/Numbers.h"
#include "sim/Ecosystem.h"
#include "sim/GenerationStep.h"
#include "sim/PopulationGraph.h"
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

void floorLoop(benchmark::State& state, bool graphOnly) {
    foodweb::Ecosystem ecosystem;
    foodweb::applyBasicSetup(ecosystem);
    foodweb::bench::BenchHost host;
    foodweb::Console console(host);
    console.setGraphicsMode();
    // The panel's numbers: the generation after "| +/- Change sunlight   | ",
    // a population after its name and " :".
    const auto printNumber = [&console](std::int16_t row, std::size_t column, std::int16_t value) {
        console.locate(row, static_cast<std::int16_t>(column));
        console.printCharacters(foodweb::NumberText(value));
    };
    for (auto _ : state) {
        foodweb::stepGeneration(ecosystem, true, console);  // graph-only: no progress text
        foodweb::drawPopulationSegments(console, ecosystem);
        if (!graphOnly) {
            printNumber(3, 27, ecosystem.generation);
            for (std::int16_t species = 0; species <= 2; ++species) {
                printNumber(static_cast<std::int16_t>(7 + species),
                            ecosystem.speciesNames[static_cast<std::size_t>(species)].size() + 3,
                            ecosystem.population(species));
            }
        }
        foodweb::checkPopulations(console, ecosystem);
        console.presentIfChanged();
    }
}

void floorPanel(benchmark::State& state) { floorLoop(state, false); }
void floorGraphOnly(benchmark::State& state) { floorLoop(state, true); }

}  // namespace

BENCHMARK(panelMode)->Name("Generation/panel")->Unit(benchmark::kNanosecond);
BENCHMARK(graphOnlyMode)->Name("Generation/graph-only")->Unit(benchmark::kNanosecond);
BENCHMARK(floorPanel)->Name("Generation/floor-panel")->Unit(benchmark::kNanosecond);
BENCHMARK(floorGraphOnly)->Name("Generation/floor-graph-only")->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
