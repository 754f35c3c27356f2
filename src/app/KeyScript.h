// Key scripts: keys to type, written as text. Plain characters are typed
// as themselves; the keys of host/Keys.h by their names in braces ({Enter},
// {F1}, {Ctrl-C}) and {Ctrl-Break}; "{{" is a literal "{". {wait} waits until the program
// has polled twice in a row without changing the screen; {shot FILE.png}
// waits the same way, then writes a screenshot (a blank name is refused).
// {repeat N KEY} types one key N times: KEY is one character other than a
// brace, or a key's name without its braces ({repeat 1000 s}, {repeat 2
// Enter}). Line breaks are skipped, so a script can be wrapped over lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"

namespace foodweb {

// One step, packed in 8 bytes so that a long script costs little: a
// 10-million-key script holds 80 MB at most.
struct KeyScriptStep {
    enum class Kind : std::uint8_t { Key, Break, Wait, Shot };
    Kind kind = Kind::Key;
    char character = '\0';      // Key: the character, '\0' for a key with a scan code
    std::uint8_t scanCode = 0;  // Key without a character: its PC scan code
    std::uint32_t repeat = 1;   // Key and Break: how many times in a row

    // A key from its InputEvent text: one character, or "\0" + scan code.
    static KeyScriptStep key(std::string_view text, std::uint32_t times = 1);
    static KeyScriptStep breakKey() { return {Kind::Break}; }
    static KeyScriptStep wait() { return {Kind::Wait}; }

    // The InputEvent text of a Key step.
    std::string keyText() const;

    friend bool operator==(const KeyScriptStep&, const KeyScriptStep&) = default;
};
static_assert(sizeof(KeyScriptStep) <= 8, "a queued key costs at most 8 bytes");

inline constexpr std::uint32_t kMaxKeyRepeat = 1'000'000;

struct KeyScript {
    std::vector<KeyScriptStep> steps;
    // The {shot} file names, one for each Shot step, in the order of the steps.
    std::vector<std::string> shotPaths;

    bool empty() const { return steps.empty(); }
};

// Parses a script; on a syntax error returns nullopt and a one-line message.
std::optional<KeyScript> parseKeyScript(std::string_view source, std::string& error);

// The braced names of the script's special keys, in the order of the
// help: "{Enter}", ..., "{Ctrl-Break}".
std::vector<std::string> keyScriptNames();

// Writes one step back in script syntax, so that parsing gives it again; a
// Shot step's file name is `shotPath`. A key the syntax cannot spell ("\n",
// a scan code without a name) gives "".
std::string formatKeyScriptStep(const KeyScriptStep& step, std::string_view shotPath = {});

}  // namespace foodweb
