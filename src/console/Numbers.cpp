#include "console/Numbers.h"

#include <charconv>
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

void appendNumberText(std::string& text, std::int16_t value) {
    const int wide = value;
    char digits[8];
    char* const end = std::to_chars(digits, digits + sizeof digits, wide < 0 ? -wide : wide).ptr;
    text += wide < 0 ? '-' : ' ';
    text.append(digits, end);
}

std::string NumberText(std::int16_t value) {
    std::string text;
    appendNumberText(text, value);
    return text;
}

}  // namespace foodweb
