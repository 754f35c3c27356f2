// Fuzzes the line input parse rules: an arbitrary typed line, read as a
// number and as a text answer, must give the same answer as the slow
// reference readings below, which are written straight from the rules and
// share nothing with the program's parser.
//
// Only lines the line editor can hand over are tried: at most 255
// characters, no control characters. Bytes the editor would never pass on
// are mapped onto the characters that matter to the rules, so that the
// fuzzer reaches signs, points, exponents, quotes and commas quickly.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/LineInput.h"

namespace {

using foodweb::NumberParse;
using Outcome = NumberParse::Outcome;

std::string typedLine(const std::uint8_t* data, std::size_t size) {
    static constexpr std::string_view kInteresting = " +-.0123456789EeDd,\"x";
    std::string line;
    for (std::size_t i = 0; i < size && line.size() < foodweb::kMaxLineLength; ++i) {
        const std::uint8_t byte = data[i];
        const bool editorDrops = byte < 32 || byte == 127;
        line.push_back(editorDrops ? kInteresting[byte % kInteresting.size()] : static_cast<char>(byte));
    }
    return line;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number as a sign, a digit string and the place of the decimal point
// in it, read from a line with its blanks already removed. nullopt when the
// line is not of the form: sign? digits, point?, digits (at least one digit
// in all), then an optional E/D exponent with a sign and at least one digit.
struct DecimalNumber {
    bool negative = false;
    std::string digits;   // mantissa digits, point removed
    long pointAfter = 0;  // the point stands after this many of them
};

std::optional<DecimalNumber> readDecimal(const std::string& text) {
    DecimalNumber number;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        number.negative = text[at] == '-';
        ++at;
    }
    std::string before;
    while (at < text.size() && isDigit(text[at])) {
        before += text[at++];
    }
    std::string after;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            after += text[at++];
        }
    }
    if (before.empty() && after.empty()) {
        return std::nullopt;
    }
    long exponent = 0;
    if (at < text.size() && std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negativeExponent = text[at] == '-';
            ++at;
        }
        if (at == text.size() || !isDigit(text[at])) {
            return std::nullopt;
        }
        // A line holds at most 255 digits, so an exponent beyond 10000 can
        // only mean "far too large" or "far too small".
        while (at < text.size() && isDigit(text[at])) {
            exponent = exponent * 10 + (text[at++] - '0');
            if (exponent > 10000) {
                exponent = 10000;
            }
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    number.digits = before + after;
    number.pointAfter = static_cast<long>(before.size()) + exponent;
    return number;
}

// Writes the number out in plain positional form, integer part and fraction
// part as digit strings, and rounds that: nearest, halves to even.
NumberParse referenceNumber(std::string_view line) {
    std::string text;
    for (const char c : line) {
        if (c != ' ') {
            text += c;
        }
    }
    NumberParse parse;
    if (text.empty()) {
        parse.outcome = Outcome::Accepted;
        return parse;
    }
    const std::optional<DecimalNumber> number = readDecimal(text);
    if (!number) {
        parse.outcome = Outcome::Refused;
        return parse;
    }
    std::string integerDigits;
    std::string fractionDigits;
    const long count = static_cast<long>(number->digits.size());
    if (number->pointAfter <= 0) {
        fractionDigits = std::string(static_cast<std::size_t>(std::min(-number->pointAfter, 20000L)), '0') + number->digits;
    } else if (number->pointAfter >= count) {
        integerDigits = number->digits + std::string(static_cast<std::size_t>(number->pointAfter - count), '0');
    } else {
        integerDigits = number->digits.substr(0, static_cast<std::size_t>(number->pointAfter));
        fractionDigits = number->digits.substr(static_cast<std::size_t>(number->pointAfter));
    }
    integerDigits.erase(0, integerDigits.find_first_not_of('0') == std::string::npos
                               ? integerDigits.size()
                               : integerDigits.find_first_not_of('0'));
    if (integerDigits.size() > 6) {
        parse.outcome = Outcome::Overflow;
        return parse;
    }
    long magnitude = integerDigits.empty() ? 0 : std::stol(integerDigits);
    if (!fractionDigits.empty()) {
        const std::string half = "5" + std::string(fractionDigits.size() - 1, '0');
        const int comparison = fractionDigits.compare(half);  // same length: compares as numbers
        if (comparison > 0 || (comparison == 0 && magnitude % 2 == 1)) {
            ++magnitude;
        }
    }
    const long value = number->negative ? -magnitude : magnitude;
    if (value < -32768 || value > 32767) {
        parse.outcome = Outcome::Overflow;
        return parse;
    }
    parse.outcome = Outcome::Accepted;
    parse.value = static_cast<std::int16_t>(value);
    return parse;
}

// Text answer, character by character: blanks skipped, then a quoted answer
// to the closing quote (or the end), or an unquoted one to the first comma
// (or the end) without its trailing blanks; after it only blanks.
std::optional<std::string> referenceText(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && line[at] == ' ') {
        ++at;
    }
    std::string answer;
    if (at < line.size() && line[at] == '"') {
        ++at;
        while (at < line.size() && line[at] != '"') {
            answer += line[at++];
        }
        if (at < line.size()) {
            ++at;  // the closing quote
        }
    } else {
        while (at < line.size() && line[at] != ',') {
            answer += line[at++];
        }
        while (!answer.empty() && answer.back() == ' ') {
            answer.pop_back();
        }
    }
    for (; at < line.size(); ++at) {
        if (line[at] != ' ') {
            return std::nullopt;
        }
    }
    return answer;
}

[[noreturn]] void mismatch(const char* what, const std::string& line) {
    std::fprintf(stderr, "%s differs from the reference for the line \"%s\"\n", what, line.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line = typedLine(data, size);

    const NumberParse number = foodweb::parseNumberAnswer(line);
    const NumberParse expectedNumber = referenceNumber(line);
    if (number.outcome != expectedNumber.outcome ||
        (number.outcome == Outcome::Accepted && number.value != expectedNumber.value)) {
        mismatch("parseNumberAnswer", line);
    }

    if (foodweb::parseTextAnswer(line) != referenceText(line)) {
        mismatch("parseTextAnswer", line);
    }
    return 0;
}
