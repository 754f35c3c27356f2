// The key-script text of the keys taken, for every key the program can get:
// a printable character is written as itself (without a call), every
// other key by the syntax's own spelling.
#include "app/KeyTranscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/KeyScript.h"
#include "host/Keys.h"

namespace foodweb {
namespace {

InputEvent key(KeyText text) { return {InputKind::Key, text}; }

// The steps a text reads as, or an empty list when it does not parse.
std::vector<KeyScriptStep> stepsOf(const std::string& text) {
    std::string error;
    const std::optional<KeyScript> script = parseKeyScript(text, error);
    std::vector<KeyScriptStep> steps;
    KeyScriptStep step;
    for (std::size_t offset = 0; script && readKeyScriptStep(*script, offset, step);) {
        steps.push_back(step);
    }
    return steps;
}

TEST(KeyTranscript, SpellsEachKeyAsTheSyntaxDoes) {
    const struct {
        InputEvent key;
        std::string text;
    } cases[] = {
        {key("a"), "a"},
        {key(" "), " "},
        {key("~"), "~"},
        {key("}"), "}"},
        {key("{"), "{{"},
        {key("\r"), "{Enter}\n"},
        {key("\t"), "{Tab}"},
        {key("\x1b"), "{Esc}"},
        {key("\b"), "{Backspace}"},
        {key("\x03"), "{Ctrl-C}"},
        {key("\x7f"), "\x7f"},
        {key(keys::extendedKey(keys::kUp)), "{Up}"},
        {{InputKind::Break, {}}, "{Ctrl-Break}"},
    };
    for (const auto& [event, text] : cases) {
        KeyTranscript transcript;
        EXPECT_EQ(transcript.keyTaken(event, false), text) << "key " << event.text.str();
        EXPECT_EQ(transcript.endsInNewLine(), text.back() == '\n') << "key " << event.text.str();
        EXPECT_EQ(transcript.keyTaken(event, true), "{wait}" + text) << "key " << event.text.str() << " after idle";
    }
}

// Every character and every scan code, between other keys, with and
// without a {wait}: the text reads back as that key, so a replay types
// what the program took; only '\0', '\n' and scan codes without a name
// are left out, and a text that is no key's too.
TEST(KeyTranscript, EveryKeyReadsBackAsItselfOrIsLeftOut) {
    std::vector<std::string> texts;
    for (int code = 0; code < 256; ++code) {
        texts.emplace_back(1, static_cast<char>(code));
        texts.push_back(keys::extendedKey(static_cast<keys::ScanCode>(code)).str());
    }
    texts.push_back("ab");
    texts.push_back("");
    for (const std::string& text : texts) {
        bool named = false;
        for (const keys::NamedKey& namedKey : keys::kNamedKeys) {
            named = named || namedKey.text() == text;
        }
        const bool spellable = named || (text.size() == 1 && text != std::string(1, '\0') && text != "\n");
        for (const bool afterIdle : {false, true}) {
            KeyTranscript transcript;
            std::string written(transcript.keyTaken(key("x"), false));
            written += transcript.keyTaken(key(text), afterIdle);
            written += transcript.keyTaken(key("x"), false);
            std::vector<KeyScriptStep> expected = {KeyScriptStep::key("x")};
            if (spellable) {
                if (afterIdle) {
                    expected.push_back(KeyScriptStep::wait());
                }
                expected.push_back(KeyScriptStep::key(text));
            }
            expected.push_back(KeyScriptStep::key("x"));
            const std::string what = "key " + ::testing::PrintToString(text) + (afterIdle ? " after idle" : "");
            EXPECT_EQ(transcript.unspellableKeySeen(), !spellable) << what;
            EXPECT_EQ(stepsOf(written), expected) << what << ": " << written;
        }
    }
}

// The first key the program takes after the keys typed ahead were dropped
// gets a {wait}, plain characters too; the keys after it do not.
TEST(KeyTranscript, TheKeyAfterADropGetsAWaitAndOnlyThatOne) {
    KeyTranscript transcript;
    EXPECT_EQ(transcript.keyTaken(key("s"), false), "s");
    transcript.typedAheadDropped();
    EXPECT_EQ(transcript.keyTaken(key("s"), false), "{wait}s");
    EXPECT_EQ(transcript.keyTaken(key("s"), false), "s");
    transcript.typedAheadDropped();
    EXPECT_EQ(transcript.keyTaken(key(std::string(1, '\0')), false), "")
        << "left out: the {wait} waits for the next key";
    EXPECT_EQ(transcript.keyTaken(key(keys::extendedKey(keys::kUp)), false), "{wait}{Up}");
    EXPECT_EQ(transcript.keyTaken(key("s"), false), "s");
    EXPECT_EQ(transcript.keyTaken(key(keys::extendedKey(keys::kUp)), false), "{Up}");
}

}  // namespace
}  // namespace foodweb
