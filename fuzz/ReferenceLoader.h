// A slow, literal reading of the picture loader's rules over bytes in
// memory, for the loader fuzz target to compare the program against: every
// step done the long way (byte readers that pad with 0, codes assembled by
// division and multiplication tables, strings unwound through a stack of
// 16-bit values), sharing no code with the program's loader.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/Host.h"

namespace foodweb::fuzzing {

struct ReferenceOutcome {
    enum class Kind { Returned, Refused, RuntimeFailure };
    Kind kind = Kind::Returned;
    std::string refusalLine;  // for Refused
    int failureNumber = 0;    // for RuntimeFailure
    bool graphicsMode = false;
    ScreenMemory screen{};
    Palette palette{};
    // What the picture reached, for counting what a fuzz corpus covers: a
    // literal code of 256 or more written (minCodeSize 9 to 11), and a
    // pixel put on the screen after its row's 16-bit x wrapped round.
    bool literalAbove255 = false;
    bool wrappedRowDrawn = false;
};

// The outcome of loading `file` on a console that starts in text mode with
// a zero screen and palette; `defaultPalette` is what the screen switch
// loads.
ReferenceOutcome referenceLoad(std::span<const std::uint8_t> file, const Palette& defaultPalette);

}  // namespace foodweb::fuzzing
