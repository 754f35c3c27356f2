#include "console/Numbers.h"

#include <cmath>
#include <limits>

#include "console/RuntimeFailure.h"

namespace foodweb {

namespace {

// std::nearbyint rounds in the current mode, which is round-to-nearest with
// halves to even unless someone changed it; nothing in this program does.
template <typename Integer>
Integer roundInto(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<Integer>::max()))) {
        throw RuntimeFailure(FailureNumber::Overflow);
    }
    return static_cast<Integer>(rounded);
}

}  // namespace

std::int16_t roundToInteger(double value) { return roundInto<std::int16_t>(value); }

std::int32_t roundToInteger32(double value) { return roundInto<std::int32_t>(value); }

std::string NumberText(std::int16_t value) {
    const int wide = value;
    const std::string digits = std::to_string(wide < 0 ? -wide : wide);
    return (wide < 0 ? "-" : " ") + digits;
}

}  // namespace foodweb
