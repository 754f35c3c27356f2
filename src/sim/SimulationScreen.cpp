#include "sim/SimulationScreen.h"

#include <array>
#include <string>
#include <string_view>

#include "console/Numbers.h"
#include "sim/GenerationStep.h"
#include "sim/PopulationGraph.h"
#include "sim/RateEditor.h"

namespace foodweb {

namespace {

// Prints a panel line of a label, a separator and NumberText(value): built
// on the stack, so printing the panel on every pass allocates nothing and
// leaves nothing to destroy around the calls that print it. A label longer
// than a row (no setup names one) is put together in a string. The texts
// taken as Console::printLine takes its own.
void printLabelledNumber(Console& console, PrintedText label, PrintedText separator, std::int16_t value) {
    std::array<char, kTextColumns + 2 + kNumberTextMaxSize> line;
    if (label.size() + separator.size() > kTextColumns + 2) {
        console.printLine(std::string(label).append(separator) + NumberText(value));
        return;
    }
    std::size_t size = label.copy(line.data(), label.size());
    size += separator.copy(line.data() + size, separator.size());
    size += writeNumberText(line.data() + size, value);
    console.printLine(std::string_view(line.data(), size));
}

// Rows 1-5 at the loop head; the box has no right edge on rows 2 to 4.
void drawHeader(Console& console, std::int16_t generation) {
    console.locate(1, 1);
    console.printLine("+=======================+=============+");
    console.locate(2, 1);
    console.printLine("| s   Step  G graph     | GENERATION");
    console.locate(3, 1);
    printLabelledNumber(console, "| +/- Change sunlight   | ", "", generation);
    console.locate(4, 1);
    console.printLine("| B   Birth/Death rates |");
    console.locate(5, 1);
    console.printLine("+-----------------------+=============+");
}

// Only columns 1 to 15 of rows 6 to 9: the end of a longer crash line stays.
void blankPopulationRows(Console& console) {
    for (std::int16_t row = 6; row <= 9; ++row) {
        console.locate(row, 1);
        console.printLine("               ");
    }
}

// Not cleared first: a number shorter than the one before leaves its
// predecessor's last characters standing until the next loop head.
void paintPopulationRows(Console& console, const Ecosystem& ecosystem) {
    console.locate(6, 1);
    printLabelledNumber(console, "SUN :", "", ecosystem.sunlight);
    for (std::int16_t species = 0; species <= 2; ++species) {
        console.locate(static_cast<std::int16_t>(7 + species), 1);
        printLabelledNumber(console, ecosystem.speciesNames[static_cast<std::size_t>(species)], " :",
                            ecosystem.population(species));
    }
}

void runLoopHead(Console& console, ProgramState& state, bool newSetup) {
    drawPopulationGraph(console, state.ecosystem);
    if (state.graphObserver != nullptr) {
        state.graphObserver->pointPlotted(state.ecosystem, newSetup);
    }
    if (state.graphOnly) {
        return;
    }
    drawHeader(console, state.ecosystem.generation);
    checkPopulations(console, state.ecosystem);
    blankPopulationRows(console);
}

// The command a pass acts on: a one-character key, '\0' for anything else
// (a break included). The key's text is read in the event the poll
// returned, not moved out into a string of its own, and is gone before
// the pass acts on it.
char pollCommandKey(Console& console) {
    const InputEvent event = console.pollInput(WaitKind::CommandPoll);
    return event.kind == InputKind::Key && event.text.size() == 1 ? event.text[0] : '\0';
}

}  // namespace

void checkPopulations(Console& console, Ecosystem& ecosystem) {
    std::int16_t species = 0;
    do {
        std::int16_t& population = ecosystem.population(species);
        if (population < 0) {
            console.printLine("POPULATION CRASH" + NumberText(species));
            population = kCrashRefill;
        }
        if (population > kPopulationCap) {
            population = kPopulationCap;
        }
        ++species;
    } while (species <= ecosystem.lastSpecies);
}

PollOutcome pollCommands(Console& console, ProgramState& state) {
    const char commandKey = pollCommandKey(console);
    Ecosystem& ecosystem = state.ecosystem;
    if (!state.graphOnly) {
        paintPopulationRows(console, ecosystem);
    }

    // The tests run in this order on every pass; the floor on the sunlight
    // sits between "b" and "s", so "-" at 0 is undone in the same pass.
    if (commandKey == '+') {
        ecosystem.sunlight = wrappingAdd(ecosystem.sunlight, kSunlightStep);
    }
    if (commandKey == '-') {
        ecosystem.sunlight = wrappingSubtract(ecosystem.sunlight, kSunlightStep);
    }
    if (commandKey == 'b') {
        editRates(console, ecosystem);
        return PollOutcome::LoopHead;
    }
    if (ecosystem.sunlight < 0) {
        ecosystem.sunlight = 0;
    }
    if (commandKey == 's') {
        stepGeneration(ecosystem, state.graphOnly, console);
        return PollOutcome::LoopHead;
    }
    if (commandKey == 'g') {
        state.graphOnly = true;
        console.clearScreen();
    }
    if (commandKey == 'q') {
        return PollOutcome::Leave;
    }
    return PollOutcome::NextPass;
}

void runSimulation(Console& console, ProgramState& state) {
    // The screen is entered only right after a Basic Setup.
    bool newSetup = true;
    while (true) {
        runLoopHead(console, state, newSetup);
        newSetup = false;
        PollOutcome outcome = PollOutcome::NextPass;
        while (outcome == PollOutcome::NextPass) {
            outcome = pollCommands(console, state);
        }
        if (outcome == PollOutcome::Leave) {
            return;
        }
    }
}

}  // namespace foodweb
