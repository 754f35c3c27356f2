/*
 * Asks a question on the console until the typed line can be used, then returns it as a 16-bit
 * number or a text. Each round shows the prompt, collects one echoed line in editLine and hands it
 * to a parser that touches no console; a refusal prints the redo message and starts the next
 * round. The parsers keep no state between calls, so a refused line leaves nothing behind. A break
 * leaves through failureEnd and never returns to the caller.
 */
#include "console/LineInput.h"

#include <algorithm>

#include "console/FailureEnd.h"
#include "console/ProgramEnd.h"
#include "host/Keys.h"

namespace foodweb {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one line at the cursor, echoing what is typed. Ctrl-C and
// Ctrl-Break end the program through the failure end.
std::string editLine(Console& console) {
    std::string line;
    while (true) {
        const InputEvent event = console.pollInput(WaitKind::LineInput);
        const bool breakKey = event.kind == InputKind::Break ||
                              (event.kind == InputKind::Key && event.text == std::string(1, keys::kCtrlC));
        if (breakKey) {
            console.printCharacters("*Break*");
            // failureEnd does not return, so the half-typed line is dropped and no caller sees it.
            failureEnd(console, kExitBreak);
        }
        if (event.kind != InputKind::Key || event.text.size() != 1) {
            continue;  // no key, or a key without a character
        }
        const char key = event.text[0];
        // Enter and Backspace have codes below 32, so both must be tested before the filter that
        // drops control characters. This order also keeps them working when the line is full.
        if (key == keys::kEnter) {
            console.newLine();
            return line;
        }
        if (key == keys::kBackspace) {
            // With nothing typed there is nothing to erase, which keeps the prompt intact.
            if (!line.empty()) {
                line.pop_back();
                console.eraseCharacterBefore();
            }
            continue;
        }
        // The unsigned value keeps codes 128-255 out of the control range where char is signed. A
        // dropped character is not echoed either, so the screen and the line stay in step.
        const auto code = static_cast<unsigned char>(key);
        if (code < 32 || code == 127 || line.size() >= kMaxLineLength) {
            continue;
        }
        line.push_back(key);
        console.printCharacters(event.text);
    }
}

void showPrompt(Console& console, std::string_view prompt, QuestionMark mark) {
    console.printCharacters(prompt);
    if (mark == QuestionMark::With) {
        console.printCharacters("? ");
    }
}

// Rounds a decimal number given by its digits (no leading zeros needed),
// the count of digits before the decimal point, and the sign: nearest,
// halves to even. Returns false when the result is outside 16 bits.
bool roundDecimal(const std::string& digits, long pointPosition, bool negative, std::int16_t& result) {
    long integerPart = 0;
    const long length = static_cast<long>(digits.size());
    for (long i = 0; i < std::min(pointPosition, length); ++i) {
        integerPart = integerPart * 10 + (digits[static_cast<std::size_t>(i)] - '0');
        // Past 100000 the result is out of range whatever follows, and stopping here keeps a long
        // row of digits from overflowing the long.
        if (integerPart > 100000) {
            return false;
        }
    }
    // Places beyond the last digit count as zeros: 12E2 arrives as digits 12 with pointPosition 4
    // and grows to 1200.
    if (pointPosition > length && integerPart != 0) {
        for (long i = length; i < pointPosition; ++i) {
            integerPart *= 10;
            if (integerPart > 100000) {
                return false;
            }
        }
    }
    // The fraction starts at digit index pointPosition (it may be negative:
    // leading zeros after the point that the digits do not show).
    bool roundUp = false;
    // With a negative pointPosition the value is below 0.1 and rounds to 0, so no digit needs a
    // look.
    if (pointPosition >= 0 && pointPosition < length) {
        const char first = digits[static_cast<std::size_t>(pointPosition)];
        bool restNonZero = false;
        for (long i = pointPosition + 1; i < length; ++i) {
            restNonZero = restNonZero || digits[static_cast<std::size_t>(i)] != '0';
        }
        // An exact half goes up only from an odd integer part: 2.5 gives 2 and 3.5 gives 4, while
        // 2.51 gives 3 because of the digit after the 5.
        if (first > '5' || (first == '5' && (restNonZero || integerPart % 2 == 1))) {
            roundUp = true;
        }
    }
    const long magnitude = integerPart + (roundUp ? 1 : 0);
    const long value = negative ? -magnitude : magnitude;
    // The range is tested after rounding and with the sign: -32768.5 becomes -32768 and passes,
    // 32767.5 becomes 32768 and fails.
    if (value < -32768 || value > 32767) {
        return false;
    }
    result = static_cast<std::int16_t>(value);
    return true;
}

}  // namespace

NumberParse parseNumberAnswer(std::string_view line) {
    std::string text;
    // Blanks are dropped wherever they stand, so "1 2" reads as 12.
    for (const char c : line) {
        if (c != ' ') {
            text.push_back(c);
        }
    }
    NumberParse parse;
    // An empty or blank line is a valid answer and counts as 0. The later early returns without an
    // outcome rely on the default, Refused.
    if (text.empty()) {
        parse.outcome = NumberParse::Outcome::Accepted;
        return parse;
    }
    std::size_t at = 0;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    std::string digits;
    bool sawPoint = false;
    long pointPosition = 0;  // digits before the decimal point
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (isDigit(c)) {
            digits.push_back(c);
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
            pointPosition = static_cast<long>(digits.size());
        } else {
            break;
        }
    }
    if (digits.empty()) {
        return parse;  // a sign or a point alone is not a number
    }
    if (!sawPoint) {
        pointPosition = static_cast<long>(digits.size());
    }
    // Leading zeros carry no value; dropping them moves the point left.
    const std::size_t leadingZeros = std::min(digits.find_first_not_of('0'), digits.size());
    // For 0.05 the digits 005 with one before the point become 5 with pointPosition -1. When all
    // digits are zero the search finds nothing, and the minimum makes the erase take the whole
    // string.
    digits.erase(0, leadingZeros);
    pointPosition -= static_cast<long>(leadingZeros);
    long exponent = 0;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negativeExponent = text[at] == '-';
            ++at;
        }
        bool sawExponentDigit = false;
        for (; at < text.size() && isDigit(text[at]); ++at) {
            sawExponentDigit = true;
            // The cap keeps a long exponent from overflowing; at 100000 it already outweighs the
            // digits of any line that editLine can return.
            exponent = std::min(exponent * 10 + (text[at] - '0'), 100000L);
        }
        if (!sawExponentDigit) {
            return parse;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (at != text.size()) {
        return parse;
    }
    // Tested only after the exponent and the tail, so 0E5 is accepted as 0 but 0X is refused.
    if (digits.empty()) {
        parse.outcome = NumberParse::Outcome::Accepted;  // all zeros
        return parse;
    }
    std::int16_t value = 0;
    if (!roundDecimal(digits, pointPosition + exponent, negative, value)) {
        parse.outcome = NumberParse::Outcome::Overflow;
        return parse;
    }
    parse.outcome = NumberParse::Outcome::Accepted;
    parse.value = value;
    return parse;
}

std::optional<std::string> parseTextAnswer(std::string_view line) {
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos) {
        return std::string();
    }
    std::string answer;
    if (line[at] == '"') {
        // Inside quotes, commas and blanks belong to the answer. Without a closing quote the rest
        // of the line is taken as it is, trailing blanks included.
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string_view::npos) {
            return std::string(line.substr(at + 1));
        }
        answer = std::string(line.substr(at + 1, close - at - 1));
        at = close + 1;
    } else {
        const std::size_t comma = line.find(',', at);
        std::string_view field = line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        const std::size_t last = field.find_last_not_of(' ');
        answer = std::string(field.substr(0, last + 1));
        // Stopping on the comma, not after it, makes the check below refuse the line: "A,B" is not
        // cut to "A".
        at = comma == std::string_view::npos ? line.size() : comma;
    }
    if (line.find_first_not_of(' ', at) != std::string_view::npos) {
        return std::nullopt;  // only blanks may follow the answer
    }
    return answer;
}

void refuseAnswer(Console& console) {
    console.newLine();
    console.printCharacters("Redo from start");
    console.newLine();
}

std::int16_t inputNumber(Console& console, std::string_view prompt, QuestionMark mark) {
    while (true) {
        showPrompt(console, prompt, mark);
        const NumberParse parse = parseNumberAnswer(editLine(console));
        if (parse.outcome == NumberParse::Outcome::Accepted) {
            return parse.value;
        }
        // The overflow notice comes in addition to the redo message, which follows on the next
        // line.
        if (parse.outcome == NumberParse::Outcome::Overflow) {
            console.newLine();
            console.printCharacters("Overflow");
        }
        refuseAnswer(console);
    }
}

std::string inputText(Console& console, std::string_view prompt, QuestionMark mark) {
    while (true) {
        showPrompt(console, prompt, mark);
        if (std::optional<std::string> answer = parseTextAnswer(editLine(console))) {
            return *answer;
        }
        refuseAnswer(console);
    }
}

}  // namespace foodweb
