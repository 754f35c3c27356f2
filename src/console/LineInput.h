// Line input: one typed line after a prompt, read as a whole number or as
// a text answer. A refused line is answered with "Redo from start" and the
// prompt is shown again; Ctrl-C or Ctrl-Break prints "*Break*" and ends the
// program through the failure end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/Console.h"

namespace foodweb {

inline constexpr std::size_t kMaxLineLength = 255;

enum class QuestionMark { Without, With };

std::int16_t inputNumber(Console& console, std::string_view prompt, QuestionMark mark);
std::string inputText(Console& console, std::string_view prompt, QuestionMark mark);

// The answer to a refused line: new line, "Redo from start", new line. For
// callers that refuse an accepted number of their own before asking again.
void refuseAnswer(Console& console);

// The parse rules on their own, for tests and fuzzing.
struct NumberParse {
    enum class Outcome { Accepted, Overflow, Refused };
    Outcome outcome = Outcome::Refused;
    std::int16_t value = 0;
};
NumberParse parseNumberAnswer(std::string_view line);
std::optional<std::string> parseTextAnswer(std::string_view line);  // nullopt: refused

}  // namespace foodweb
