#include "console/Numbers.h"

#include <cmath>
#include <limits>

#include "console/RuntimeFailure.h"

namespace foodweb {

// std::nearbyint rounds in the current mode, which is round-to-nearest with
// halves to even unless someone changed it; nothing in this program does.
std::int16_t roundToInteger(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= static_cast<double>(std::numeric_limits<std::int16_t>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<std::int16_t>::max()))) {
        throw RuntimeFailure(FailureNumber::Overflow);
    }
    return static_cast<std::int16_t>(rounded);
}

std::string NumberText(std::int16_t value) {
    const int wide = value;
    const std::string digits = std::to_string(wide < 0 ? -wide : wide);
    return (wide < 0 ? "-" : " ") + digits;
}

}  // namespace foodweb
