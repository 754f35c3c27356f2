#include "console/Numbers.h"

#include <charconv>

#include "console/RuntimeFailure.h"

namespace foodweb {

void failWithOverflow() { throw RuntimeFailure(FailureNumber::Overflow); }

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
