// Key-script syntax. Line breaks in the source are not keys: they are
// skipped so that a long script can be wrapped over lines (Enter is written
// {Enter}). Every other character outside braces is typed as itself.
#include "app/KeyScript.h"

#include <charconv>
#include <vector>

#include "host/Keys.h"

namespace foodweb {
namespace {

using Kind = KeyScriptStep::Kind;

struct NamedStep {
    std::string_view name;
    KeyScriptStep step;
};

// Every step the syntax names, with the InputEvent text of its key; one
// table serves both parsing and formatting.
const std::vector<NamedStep>& namedSteps() {
    static const std::vector<NamedStep> steps = [] {
        std::vector<NamedStep> named;
        for (const keys::NamedKey& key : keys::kNamedKeys) {
            named.push_back({key.name, KeyScriptStep::key(key.text())});
        }
        named.push_back({keys::kBreakName, KeyScriptStep::breakKey()});
        named.push_back({"wait", KeyScriptStep::wait()});
        return named;
    }();
    return steps;
}

constexpr std::string_view kShotPrefix = "shot ";
constexpr std::string_view kRepeatPrefix = "repeat ";

bool isLineBreak(char character) {
    return character == '\n' || character == '\r';
}

// "column 7", or "line 2, column 7" when the script spans lines.
std::string positionText(std::string_view source, std::size_t offset) {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    std::string column = "column " + std::to_string(offset - lineStart + 1);
    if (source.find('\n') == std::string_view::npos) {
        return column;
    }
    return "line " + std::to_string(line) + ", " + column;
}

std::optional<KeyScriptStep> keyNamed(std::string_view name) {
    for (const NamedStep& named : namedSteps()) {
        if (named.name == name) {
            return named.step;
        }
    }
    return std::nullopt;
}

// "repeat N KEY": N from 1 to kMaxKeyRepeat, KEY one character or a key name.
std::optional<KeyScriptStep> repeatNamed(std::string_view body) {
    const std::size_t blank = body.find(' ');
    if (blank == std::string_view::npos || blank == 0 || blank + 1 == body.size()) {
        return std::nullopt;
    }
    std::uint32_t count = 0;
    const std::string_view digits = body.substr(0, blank);
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (failure != std::errc{} || end != digits.data() + digits.size() || count < 1 || count > kMaxKeyRepeat) {
        return std::nullopt;
    }
    const std::string_view key = body.substr(blank + 1);
    std::optional<KeyScriptStep> step = key.size() == 1 ? KeyScriptStep::key(key) : keyNamed(key);
    if (!step || (step->kind != Kind::Key && step->kind != Kind::Break)) {
        return std::nullopt;
    }
    step->repeat = count;
    return step;
}

// The step a braced name stands for; a {shot} adds its file name to the
// script's. A shot whose name is blank names no file.
std::optional<KeyScriptStep> stepNamed(std::string_view name, KeyScript& script) {
    if (std::optional<KeyScriptStep> step = keyNamed(name)) {
        return step;
    }
    if (name.starts_with(kRepeatPrefix)) {
        return repeatNamed(name.substr(kRepeatPrefix.size()));
    }
    if (name.starts_with(kShotPrefix) && name.find_first_not_of(' ', kShotPrefix.size()) != std::string_view::npos) {
        script.shotPaths.emplace_back(name.substr(kShotPrefix.size()));
        return KeyScriptStep{Kind::Shot};
    }
    return std::nullopt;
}

// How many steps the source holds at most: one per character outside
// braces, one per braced name. Reserving that much up front keeps a long
// script from being copied as its table grows.
std::size_t stepCountBound(std::string_view source) {
    std::size_t count = 0;
    bool inBraces = false;
    for (const char character : source) {
        if (inBraces) {
            inBraces = character != '}';
        } else if (character == '{') {
            inBraces = true;
            ++count;
        } else if (!isLineBreak(character)) {
            ++count;
        }
    }
    return count;
}

}  // namespace

KeyScriptStep KeyScriptStep::key(std::string_view text, std::uint32_t times) {
    KeyScriptStep step{Kind::Key};
    step.repeat = times;
    if (!text.empty()) {
        step.character = text[0];
    }
    if (text.size() > 1) {
        step.scanCode = static_cast<std::uint8_t>(text[1]);
    }
    return step;
}

std::string KeyScriptStep::keyText() const {
    return character != '\0' ? std::string(1, character) : std::string{'\0', static_cast<char>(scanCode)};
}

std::optional<KeyScript> parseKeyScript(std::string_view source, std::string& error) {
    KeyScript script;
    script.steps.reserve(stepCountBound(source));
    std::size_t offset = 0;
    while (offset < source.size()) {
        const char character = source[offset];
        if (isLineBreak(character)) {
            ++offset;
        } else if (character != '{') {
            script.steps.push_back(KeyScriptStep::key(std::string_view(&character, 1)));
            ++offset;
        } else if (offset + 1 < source.size() && source[offset + 1] == '{') {
            script.steps.push_back(KeyScriptStep::key("{"));
            offset += 2;
        } else {
            const std::size_t close = source.find_first_of("{}\n\r", offset + 1);
            if (close == std::string_view::npos || source[close] != '}') {
                error = "\"{\" without a closing \"}\" at " + positionText(source, offset);
                return std::nullopt;
            }
            const std::string_view name = source.substr(offset + 1, close - offset - 1);
            std::optional<KeyScriptStep> step = stepNamed(name, script);
            if (!step) {
                error = "unknown key name \"{" + std::string(name) + "}\" at " + positionText(source, offset);
                return std::nullopt;
            }
            script.steps.push_back(*step);
            offset = close + 1;
        }
    }
    return script;
}

namespace {

// "{" + text + "}", built by appending (g++ 12 at -O3 misreads the
// operator+ form as overlapping copies and warns).
std::string braced(std::string_view first, std::string_view second = {}) {
    std::string token = "{";
    token.append(first).append(second).push_back('}');
    return token;
}

}  // namespace

std::vector<std::string> keyScriptNames() {
    std::vector<std::string> names;
    for (const NamedStep& named : namedSteps()) {
        if (named.step.kind != Kind::Wait) {
            names.push_back(braced(named.name));
        }
    }
    return names;
}

std::string formatKeyScriptStep(const KeyScriptStep& step, std::string_view shotPath) {
    if (step.repeat > 1 && (step.kind == Kind::Key || step.kind == Kind::Break)) {
        KeyScriptStep once = step;
        once.repeat = 1;
        std::string key = formatKeyScriptStep(once);
        if (key.size() > 1) {
            key = key.substr(1, key.size() - 2);  // {Name} gives Name; "{{" gives "", which cannot repeat
        }
        if (key.empty() || key == "}") {
            return "";
        }
        return braced(kRepeatPrefix, std::to_string(step.repeat) + " " + key);
    }
    switch (step.kind) {
    case Kind::Wait:
        return "{wait}";
    case Kind::Shot:
        return braced(kShotPrefix, shotPath);
    case Kind::Break:
        return braced(keys::kBreakName);
    case Kind::Key:
        break;
    }
    for (const NamedStep& named : namedSteps()) {
        if (named.step == step) {
            return braced(named.name);
        }
    }
    if (step.character == '{') {
        return "{{";
    }
    if (step.character != '\0' && !isLineBreak(step.character)) {
        return std::string(1, step.character);
    }
    return "";
}

}  // namespace foodweb
