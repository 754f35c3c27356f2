// 16-bit numbers as the program stores them, and the conversions from the
// floating-point values that scaled expressions are computed in.
//
// Every stored number is an int16_t. Plain integer arithmetic on them wraps
// modulo 65536; the helpers below make that wrap visible at the call site.
// Scaled expressions are computed in double with decimal constants taken at
// their single-precision value (`fromSingle(0.32f)`) and converted back
// once, with `roundToInteger`.
#pragma once

#include <cstdint>
#include <string>

namespace foodweb {

// Raises the "Overflow" run-time failure.
[[noreturn]] void failWithOverflow();

// Nearest integer, halves to the even neighbour. A rounded value outside
// -32768..32767 (or a NaN) raises the "Overflow" run-time failure. Inline,
// and without a call to the library's rounding: the graph rounds ten
// values on every generation.
inline std::int16_t roundToInteger(double value) {
    // Added to a value below 2^51 in size, 1.5 * 2^52 leaves no bit below
    // the units, so the sum is rounded to an integer as every double sum
    // is: to the nearest, halves to even (the floating-point mode nothing in
    // this program changes). Taking it away again is exact.
    constexpr double kRoundingShift = 6755399441055744.0;
    if (!(value > -65536.0 && value < 65536.0)) {
        failWithOverflow();  // NaN included
    }
    const double rounded = (value + kRoundingShift) - kRoundingShift;
    if (rounded < -32768.0 || rounded > 32767.0) {
        failWithOverflow();
    }
    return static_cast<std::int16_t>(rounded);
}

// A decimal constant at its exact single-precision value.
constexpr double fromSingle(float value) { return static_cast<double>(value); }

// Two's-complement wrap of a wider result to 16 bits.
constexpr std::int16_t wrap16(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}
constexpr std::int16_t wrappingAdd(std::int16_t a, std::int16_t b) { return wrap16(std::int32_t{a} + b); }
constexpr std::int16_t wrappingSubtract(std::int16_t a, std::int16_t b) { return wrap16(std::int32_t{a} - b); }
constexpr std::int16_t wrappingMultiply(std::int16_t a, std::int16_t b) { return wrap16(std::int32_t{a} * b); }

// Decimal text of a number: a blank before zero and positive values, "-"
// before negative ones, then the digits without leading zeros.
std::string NumberText(std::int16_t value);
// NumberText(value) added to the end of `text`.
void appendNumberText(std::string& text, std::int16_t value);

}  // namespace foodweb
