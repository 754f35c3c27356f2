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

InputEvent key(std::string text) { return {InputKind::Key, std::move(text)}; }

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
        EXPECT_EQ(transcript.keyTaken(event, false), text) << "key " << event.text;
        EXPECT_EQ(transcript.endsInNewLine(), text.back() == '\n') << "key " << event.text;
        EXPECT_EQ(transcript.keyTaken(event, true), "{wait}" + text) << "key " << event.text << " after idle";
    }
}

// Every character, alone and between others, with and without a {wait}:
// the text reads back as that key, so a replay types what the program took.
TEST(KeyTranscript, EveryCharacterReadsBackAsItselfOrIsLeftOut) {
    for (int code = 0; code < 256; ++code) {
        const std::string character(1, static_cast<char>(code));
        for (const bool afterIdle : {false, true}) {
            KeyTranscript transcript;
            std::string text(transcript.keyTaken(key("x"), false));
            text += transcript.keyTaken(key(character), afterIdle);
            text += transcript.keyTaken(key("x"), false);
            std::vector<KeyScriptStep> expected = {KeyScriptStep::key("x")};
            if (code == '\0' || code == '\n') {
                EXPECT_TRUE(transcript.unspellableKeySeen()) << "code " << code;
            } else {
                EXPECT_FALSE(transcript.unspellableKeySeen()) << "code " << code;
                if (afterIdle) {
                    expected.push_back(KeyScriptStep::wait());
                }
                expected.push_back(KeyScriptStep::key(character));
            }
            expected.push_back(KeyScriptStep::key("x"));
            EXPECT_EQ(stepsOf(text), expected) << "code " << code << (afterIdle ? " after idle" : "") << ": " << text;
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
    EXPECT_EQ(transcript.keyTaken(key(std::string(1, '\0')), false), "") << "left out: the {wait} waits for the next key";
    EXPECT_EQ(transcript.keyTaken(key(keys::extendedKey(keys::kUp)), false), "{wait}{Up}");
    EXPECT_EQ(transcript.keyTaken(key("s"), false), "s");
    EXPECT_EQ(transcript.keyTaken(key(keys::extendedKey(keys::kUp)), false), "{Up}");
}

}  // namespace
}  // namespace foodweb
