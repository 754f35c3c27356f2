// The text dump: the 40x25 text grid read back from screen memory, one
// line of 40 characters per text row. A cell that is exactly a glyph of
// a printable character (32-126) in colour 15 on 0 gives that character,
// an all-0 cell a blank, any other cell '#'.
#pragma once

#include <string>

#include "host/Screen.h"

namespace foodweb {

// 25 lines, each ending in '\n'.
std::string textDumpOf(const ScreenMemory& pixels);

}  // namespace foodweb
