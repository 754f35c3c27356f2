/*
 * Raises overflow as an exception and turns numbers into string text through writeNumberText.
 */
#include "console/Numbers.h"

#include "console/RuntimeFailure.h"

namespace foodweb {

void failWithOverflow() { throw RuntimeFailure(FailureNumber::Overflow); }

void appendNumberText(std::string& text, std::int16_t value) {
    char number[kNumberTextMaxSize];
    // No terminator is written, so the returned length bounds the copy: 2 for 7.
    text.append(number, writeNumberText(number, value));
}

std::string NumberText(std::int16_t value) {
    std::string text;
    appendNumberText(text, value);
    return text;
}

}  // namespace foodweb
