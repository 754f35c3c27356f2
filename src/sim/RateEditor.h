// The birth and death rate editor: asks for a species and for "b" or "d",
// then "+" and "-" change the chosen rate by one while both rates are shown,
// until "q".
#pragma once

#include "console/Console.h"
#include "sim/Ecosystem.h"

namespace foodweb {

// Clears the screen on entry and on leaving with "q". A species index
// outside the species table is refused at its prompt like any refused
// answer, so the editor never reaches beyond the table.
void editRates(Console& console, Ecosystem& ecosystem);

}  // namespace foodweb
