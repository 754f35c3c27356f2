// Key scripts: keys to type, written as text. Plain characters are typed
// as themselves; the keys of host/Keys.h by their names in braces ({Enter},
// {F1}, {Ctrl-C}) and {Ctrl-Break}; "{{" is a literal "{". {wait} waits until the program
// has polled twice in a row without changing the screen; {shot FILE.png}
// waits the same way, then writes a screenshot. {repeat N KEY} types one key
// N times: KEY is one character other than a brace, or a key's name without
// its braces ({repeat 1000 s}, {repeat 2 Enter}). Line breaks are skipped,
// so a script can be wrapped over lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"

namespace foodweb {

struct KeyScriptStep {
    enum class Kind { Key, Break, Wait, Shot };
    Kind kind = Kind::Key;
    std::string text;  // Key: the InputEvent text; Shot: the file name
    int repeat = 1;    // Key and Break: how many times in a row
};

inline constexpr int kMaxKeyRepeat = 1'000'000;

using KeyScript = std::vector<KeyScriptStep>;

// Parses a script; on a syntax error returns nullopt and a one-line message.
std::optional<KeyScript> parseKeyScript(std::string_view source, std::string& error);

// The braced names of the script's special keys, in the order of the
// help: "{Enter}", ..., "{Ctrl-Break}".
std::vector<std::string> keyScriptNames();

// Writes one step back in script syntax, so that parsing gives it again.
// A key the syntax cannot spell ("\n", a scan code without a name) gives "".
std::string formatKeyScriptStep(const KeyScriptStep& step);

}  // namespace foodweb
