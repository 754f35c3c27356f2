// One generation of the food web: species 0 grows from the sunlight, then
// every consumer in id order eats through its prey slots and loses its
// deaths. Progress is reported on text row 10 unless only the graph is shown.
#pragma once

#include "console/Console.h"
#include "sim/Ecosystem.h"

namespace foodweb {

inline constexpr std::int16_t kProgressRow = 10;

// Advances every population by one generation and counts it. Each new value
// is rounded once, as its floating-point expression rounds (roundQuotient),
// so a result beyond 16 bits raises "Overflow" before it is stored and the
// rest of the step does not happen.
void stepGeneration(Ecosystem& ecosystem, bool graphOnly, Console& console);

}  // namespace foodweb
