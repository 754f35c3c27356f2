// Key scripts: keys to type, written as text. Plain characters are typed
// as themselves; the keys of host/Keys.h by their names in braces ({Enter},
// {F1}, {Ctrl-C}) and {Ctrl-Break}; "{{" is a literal "{", in braces too.
// {wait} waits until the program has polled twice in a row without
// changing the screen; {shot FILE.png} waits the same way, then writes a
// screenshot. {repeat N KEY} types one key N times: KEY is one character
// other than a brace, "{{", or a key's name without its braces ({repeat
// 1000 s}, {repeat 2 Enter}, {repeat 3 {{}). Line breaks are skipped, so a
// script can be wrapped over lines.
//
// A parsed script keeps its text and nothing per key: its steps are read
// from the text as they are played (readKeyScriptStep), so a script of
// ten million keys costs ten megabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "host/Keys.h"

namespace foodweb {

// One step of a script.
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

    // Appends the InputEvent text of a Key step to `text` (an event's,
    // empty). Inline: the player types a key of a script with it.
    KeyText keyText() const {
        return character == '\0' ? keys::extendedKey(static_cast<keys::ScanCode>(scanCode)) : KeyText(character);
    }

    friend bool operator==(const KeyScriptStep&, const KeyScriptStep&) = default;
};
inline constexpr std::uint32_t kMaxKeyRepeat = 1'000'000;

// What a {shot FILE} is in a script: a screenshot, or (for a script that
// may only type keys, such as one from the page's address) a {wait}, its
// name neither checked nor kept.
enum class ShotSteps { Save, WaitOnly };

struct KeyScript {
    // The script's text, checked: every step in it reads.
    std::string source;
    ShotSteps shots = ShotSteps::Save;
    // The {shot} file names, one for each Shot step, in the order of the steps.
    std::vector<std::string> shotPaths;

    // Whether it has no step (no text but line breaks).
    bool empty() const;
};

// Parses a script, keeping its text; on a syntax error returns nullopt and
// a one-line message saying what is wrong where.
std::optional<KeyScript> parseKeyScript(std::string source, std::string& error,
                                        ShotSteps shots = ShotSteps::Save);

// The step at `offset` in a parsed script's text (line breaks before it
// skipped) into `step`, moving `offset` past it; false after the last
// step.
bool readKeyScriptStep(const KeyScript& script, std::size_t& offset, KeyScriptStep& step);

// The braced names of the script's special keys, in the order of the
// help: "{Enter}", ..., "{Ctrl-Break}".
std::vector<std::string> keyScriptNames();

// Writes one step back in script syntax, so that parsing gives it again; a
// Shot step's file name is `shotPath`. A key the syntax cannot spell ("\n",
// a scan code without a name) gives "".
std::string formatKeyScriptStep(const KeyScriptStep& step, std::string_view shotPath = {});

}  // namespace foodweb
