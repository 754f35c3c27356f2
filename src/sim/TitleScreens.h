// The two title and credit screens: the background picture with four lines
// printed over it, each screen until a key is pressed. The first picture
// brings the display into its graphics mode, and the palette the picture
// loads stays for the rest of the run.
#pragma once

#include "console/Console.h"

namespace foodweb {

// Shows both screens; returns after the second key.
void showTitleScreens(Console& console);

// Polls until a key comes and drops it.
void waitForAnyKey(Console& console);

}  // namespace foodweb
