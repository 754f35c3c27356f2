/*
 * Loops between the menu and the simulation, which runs to its end inside the loop, so leaving it
 * brings the menu back. The food web belongs to the caller and is filled in again before each
 * simulation.
 */
#include "sim/MainMenu.h"

#include <cstdint>
#include <string_view>

#include "console/LineInput.h"
#include "sim/SimulationScreen.h"

namespace foodweb {

namespace {

constexpr std::string_view kMenuLines[] = {
    "+======================+",
    "| Menu                 |",
    "+----------------------+",
    "| 1 Basic Setup        |",
    "| 2 Advanced Config    |",
    "| 3 Quit               |",
    "+======================+",
};

}  // namespace

void runMainMenu(Console& console, ProgramState& state) {
    while (true) {
        console.clearScreen();
        console.locate(1, 1);
        for (const std::string_view line : kMenuLines) {
            console.printLine(line);
        }
        // The seven lines leave the cursor at row 8, column 1.
        const std::int16_t menuChoice = inputNumber(console, "Make Your Choice: ", QuestionMark::Without);
        if (menuChoice == 1) {
            // Only the food web is set up again: graphOnly keeps its value, so after "g" a new
            // simulation opens without the panel.
            applyBasicSetup(state.ecosystem);
            console.clearScreen();
            runSimulation(console, state);
        } else if (menuChoice == 3) {
            return;
        }
        // 2 ("Advanced Config") and every other number: the menu again.
    }
}

}  // namespace foodweb
