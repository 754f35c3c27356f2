// The standard default palette of the 320x200 256-colour screen.
#pragma once

#include "host/Screen.h"

namespace foodweb {

// Entries 0-15: the sixteen text colours; 16-31: a grey ramp; 32-247: nine
// blocks of 24 hues (three brightnesses, each in three saturations);
// 248-255: black.
const Palette& standardPalette();

}  // namespace foodweb
