// 16-bit numbers as the program stores them, and the conversions from the
// floating-point values that scaled expressions are computed in.
//
// Every stored number is an int16_t. Plain integer arithmetic on them wraps
// modulo 65536; the helpers below make that wrap visible at the call site.
// Scaled expressions are computed in double with decimal constants taken at
// their single-precision value (`fromSingle(0.32f)`) and converted back
// once, with `roundToInteger`.
#pragma once

#include <bit>
#include <cstddef>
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

// numerator / denominator (denominator > 0) rounded as roundToInteger
// rounds it, with the same "Overflow" outside -32768..32767, in integers.
// A sum of integers and one integer quotient, (c * 10 + a * b) / 10 for
// c + a * b / 10.0, is rounded so to the integer its double computation
// rounds to, for any operands of 16 bits: an exact half (a * b / 10.0 =
// k + 0.5) is a double, so the double sum holds it exactly too; any other
// quotient lies at least 1 / denominator from a half, where the double
// sum, below 2^27 in size, misses the exact one by less than 2^-25; and
// the overflow goes by the rounded value, the same on both sides.
inline std::int16_t roundQuotient(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = 0;
    if (denominator > 1 && std::has_single_bit(static_cast<std::uint64_t>(denominator))) {
        // A power of two (the graph's scales), by shifts alone: the floor of
        // (numerator + half - 1 + the parity of the floor quotient) / d
        // rounds past the half up and at the half to the even neighbour.
        const int shift = std::countr_zero(static_cast<std::uint64_t>(denominator));
        quotient = (numerator + denominator / 2 - 1 + ((numerator >> shift) & 1)) >> shift;
    } else {
        quotient = numerator / denominator;  // towards zero
        const std::int64_t remainder = numerator % denominator;  // of the numerator's sign
        // Away from zero past the half, and at the half from an odd
        // quotient: twice the remainder's size, plus one when odd, exceeds
        // the divisor.
        const std::int64_t twiceSize = 2 * (remainder < 0 ? -remainder : remainder);
        if (twiceSize + (quotient & 1) > denominator) {
            quotient += remainder < 0 ? -1 : 1;
        }
    }
    if (quotient < -32768 || quotient > 32767) {
        failWithOverflow();
    }
    return static_cast<std::int16_t>(quotient);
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

// The longest NumberText: a sign and five digits.
inline constexpr std::size_t kNumberTextMaxSize = 6;
// Writes NumberText(value) at `out` (room for kNumberTextMaxSize) and
// returns its length. Inline: the panel prints five numbers on every
// generation.
inline std::size_t writeNumberText(char* out, std::int16_t value) {
    int magnitude = value < 0 ? -int{value} : value;
    char reversed[kNumberTextMaxSize - 1];
    std::size_t digits = 0;
    do {
        reversed[digits++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    out[0] = value < 0 ? '-' : ' ';
    for (std::size_t i = 0; i < digits; ++i) {
        out[1 + i] = reversed[digits - 1 - i];
    }
    return 1 + digits;
}

}  // namespace foodweb
