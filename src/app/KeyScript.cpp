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
            named.push_back({key.name, {Kind::Key, key.text()}});
        }
        named.push_back({keys::kBreakName, {Kind::Break, ""}});
        named.push_back({"wait", {Kind::Wait, ""}});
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
    int count = 0;
    const std::string_view digits = body.substr(0, blank);
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (failure != std::errc{} || end != digits.data() + digits.size() || count < 1 || count > kMaxKeyRepeat) {
        return std::nullopt;
    }
    const std::string_view key = body.substr(blank + 1);
    std::optional<KeyScriptStep> step =
        key.size() == 1 ? KeyScriptStep{Kind::Key, std::string(key)} : keyNamed(key);
    if (!step || (step->kind != Kind::Key && step->kind != Kind::Break)) {
        return std::nullopt;
    }
    step->repeat = count;
    return step;
}

std::optional<KeyScriptStep> stepNamed(std::string_view name) {
    if (std::optional<KeyScriptStep> step = keyNamed(name)) {
        return step;
    }
    if (name.starts_with(kShotPrefix) && name.size() > kShotPrefix.size()) {
        return KeyScriptStep{Kind::Shot, std::string(name.substr(kShotPrefix.size()))};
    }
    if (name.starts_with(kRepeatPrefix)) {
        return repeatNamed(name.substr(kRepeatPrefix.size()));
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyScript> parseKeyScript(std::string_view source, std::string& error) {
    KeyScript script;
    std::size_t offset = 0;
    while (offset < source.size()) {
        const char character = source[offset];
        if (isLineBreak(character)) {
            ++offset;
        } else if (character != '{') {
            script.push_back({Kind::Key, std::string(1, character)});
            ++offset;
        } else if (offset + 1 < source.size() && source[offset + 1] == '{') {
            script.push_back({Kind::Key, "{"});
            offset += 2;
        } else {
            const std::size_t close = source.find_first_of("{}\n\r", offset + 1);
            if (close == std::string_view::npos || source[close] != '}') {
                error = "\"{\" without a closing \"}\" at " + positionText(source, offset);
                return std::nullopt;
            }
            const std::string_view name = source.substr(offset + 1, close - offset - 1);
            std::optional<KeyScriptStep> step = stepNamed(name);
            if (!step) {
                error = "unknown key name \"{" + std::string(name) + "}\" at " + positionText(source, offset);
                return std::nullopt;
            }
            script.push_back(std::move(*step));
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

std::string formatKeyScriptStep(const KeyScriptStep& step) {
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
        return braced(kShotPrefix, step.text);
    case Kind::Break:
        return braced(keys::kBreakName);
    case Kind::Key:
        break;
    }
    for (const NamedStep& named : namedSteps()) {
        if (named.step.kind == Kind::Key && named.step.text == step.text) {
            return braced(named.name);
        }
    }
    if (step.text == "{") {
        return "{{";
    }
    if (step.text.size() == 1 && step.text[0] != '\0' && !isLineBreak(step.text[0])) {
        return step.text;
    }
    return "";
}

}  // namespace foodweb
