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

constexpr std::string_view kShotPrefix = "shot";
constexpr std::string_view kRepeatPrefix = "repeat";
constexpr std::string_view kLiteralBrace = "{{";

bool isLineBreak(char character) {
    return character == '\n' || character == '\r';
}

std::size_t skipLineBreaks(std::string_view source, std::size_t offset) {
    while (offset < source.size() && isLineBreak(source[offset])) {
        ++offset;
    }
    return offset;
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

// A braced name's first word, and what follows the blank after it.
struct Words {
    std::string_view first;
    std::string_view rest;
    bool blank = false;  // whether a blank followed the first word
};

Words splitName(std::string_view name) {
    const std::size_t blank = name.find(' ');
    if (blank == std::string_view::npos) {
        return {name, {}, false};
    }
    return {name.substr(0, blank), name.substr(blank + 1), true};
}

// "{{" inside braces stands for "{".
std::string unescapeBraces(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        plain += text[i];
        if (text.substr(i, 2) == kLiteralBrace) {
            ++i;
        }
    }
    return plain;
}

// A braced name's step, or what is wrong with it ("" when the name is
// simply unknown). A {shot}'s file name is put in `shotPath`.
struct Named {
    std::optional<KeyScriptStep> step;
    std::string problem;
};

Named repeatNamed(std::string_view body) {
    const std::string limits = "the count must be a whole number from 1 to " + std::to_string(kMaxKeyRepeat);
    const Words words = splitName(body);
    std::uint32_t count = 0;
    const auto [end, failure] = std::from_chars(words.first.data(), words.first.data() + words.first.size(), count);
    if (words.first.empty() || failure != std::errc{} || end != words.first.data() + words.first.size() ||
        count < 1 || count > kMaxKeyRepeat) {
        return {std::nullopt, words.first.empty() ? "no count: " + limits : limits};
    }
    const std::string_view key = words.rest;
    if (key.empty()) {
        return {std::nullopt, "no key after the count (a \"}\" cannot be repeated)"};
    }
    std::optional<KeyScriptStep> step;
    if (key == kLiteralBrace) {
        step = KeyScriptStep::key("{");
    } else if (key.size() == 1 && key != "{") {
        step = KeyScriptStep::key(key);
    } else {
        step = keyNamed(key);
    }
    if (!step) {
        return {std::nullopt, "\"" + std::string(key) + "\" is no key: one character or a key's name, such as Enter"};
    }
    if (step->kind != Kind::Key && step->kind != Kind::Break) {
        return {std::nullopt, "{" + std::string(key) + "} cannot be repeated"};
    }
    step->repeat = count;
    return {step, ""};
}

Named stepNamed(std::string_view name, std::string& shotPath) {
    if (std::optional<KeyScriptStep> step = keyNamed(name)) {
        return {step, ""};
    }
    const Words words = splitName(name);
    if (words.first == kRepeatPrefix) {
        return repeatNamed(words.rest);
    }
    if (words.first == kShotPrefix) {
        if (words.rest.find_first_not_of(' ') == std::string_view::npos) {
            return {std::nullopt, "no file name: {shot FILE.png}"};
        }
        shotPath = unescapeBraces(words.rest);
        return {KeyScriptStep{Kind::Shot}, ""};
    }
    return {std::nullopt, ""};
}

// Where the braces opened at `open` close, "{{" inside standing for "{";
// npos when they do not close on that line.
std::size_t closingBrace(std::string_view source, std::size_t open) {
    for (std::size_t at = open + 1; at < source.size(); ++at) {
        if (source[at] == '}') {
            return at;
        }
        if (isLineBreak(source[at])) {
            break;
        }
        if (source[at] == '{') {
            if (source.substr(at, 2) != kLiteralBrace) {
                break;
            }
            ++at;
        }
    }
    return std::string_view::npos;
}

// A step that begins with "{", from `offset`: as readStep.
bool readBracedStep(std::string_view source, std::size_t& offset, KeyScriptStep& step, std::string& shotPath,
                    std::string& error) {
    if (source.substr(offset, 2) == kLiteralBrace) {
        offset += 2;
        step = KeyScriptStep::key("{");
        return true;
    }
    const std::size_t close = closingBrace(source, offset);
    if (close == std::string_view::npos) {
        error = "\"{\" without a closing \"}\" at " + positionText(source, offset);
        return false;
    }
    const std::string_view name = source.substr(offset + 1, close - offset - 1);
    const Named named = stepNamed(name, shotPath);
    if (!named.step) {
        const std::string token = "\"{" + std::string(name) + "}\" at " + positionText(source, offset);
        error = named.problem.empty() ? "unknown key name " + token : token + ": " + named.problem;
        return false;
    }
    offset = close + 1;
    step = *named.step;
    return true;
}

// One step of the source, from `offset` (no line break there), into
// `step`, and where the next begins; on a syntax error false and the
// message. The step is written where the caller keeps it: returned as an
// optional, its bytes were stored one by one and loaded straight back as
// a word, a stall on every key of a long script. A plain character, nearly
// every step of one, is read inline.
bool readStep(std::string_view source, std::size_t& offset, KeyScriptStep& step, std::string& shotPath,
              std::string& error) {
    if (source[offset] != '{') {
        step = KeyScriptStep{KeyScriptStep::Kind::Key, source[offset++]};
        return true;
    }
    return readBracedStep(source, offset, step, shotPath, error);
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

bool KeyScript::empty() const {
    return source.find_first_not_of("\r\n") == std::string::npos;
}

std::optional<KeyScript> parseKeyScript(std::string source, std::string& error, ShotSteps shots) {
    KeyScript script;
    script.shots = shots;
    std::string shotPath;
    KeyScriptStep step;
    for (std::size_t offset = skipLineBreaks(source, 0); offset < source.size();
         offset = skipLineBreaks(source, offset)) {
        if (!readStep(source, offset, step, shotPath, error)) {
            return std::nullopt;
        }
        if (step.kind == Kind::Shot && shots == ShotSteps::Save) {
            script.shotPaths.push_back(std::move(shotPath));
        }
    }
    script.source = std::move(source);
    return script;
}

bool readKeyScriptStep(const KeyScript& script, std::size_t& offset, KeyScriptStep& step) {
    offset = skipLineBreaks(script.source, offset);
    if (offset >= script.source.size()) {
        return false;
    }
    std::string shotPath;  // the script's own list holds the names
    std::string error;     // a parsed script has none
    readStep(script.source, offset, step, shotPath, error);
    if (step.kind == Kind::Shot && script.shots == ShotSteps::WaitOnly) {
        step = KeyScriptStep::wait();
    }
    return true;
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
        if (key.size() > 2 && key.front() == '{') {
            key = key.substr(1, key.size() - 2);  // {Name} gives Name; "{{" stays
        }
        if (key.empty() || key == "}") {
            return "";
        }
        return braced(kRepeatPrefix, " " + std::to_string(step.repeat) + " " + key);
    }
    switch (step.kind) {
    case Kind::Wait:
        return "{wait}";
    case Kind::Shot: {
        if (shotPath.find('}') != std::string_view::npos) {
            return "";
        }
        std::string escaped = " ";
        for (const char character : shotPath) {
            escaped += character == '{' ? kLiteralBrace : std::string_view(&character, 1);
        }
        return braced(kShotPrefix, escaped);
    }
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
        return std::string(kLiteralBrace);
    }
    if (step.character != '\0' && !isLineBreak(step.character)) {
        return std::string(1, step.character);
    }
    return "";
}

}  // namespace foodweb
