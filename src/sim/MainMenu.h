// The main menu: 1 starts a new simulation from the starting web, 2 and
// any other number show the menu again, 3 quits.
#pragma once

#include "console/Console.h"
#include "sim/ProgramState.h"

namespace foodweb {

// Clears the screen and draws the menu before every entry; returns when
// the user chooses 3.
void runMainMenu(Console& console, ProgramState& state);

}  // namespace foodweb
