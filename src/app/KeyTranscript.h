// The keys the program took, as key-script text: what --record-keys and the
// kept session write, piece by piece as the keys come.
//
// {wait} goes before a key when the program sat idle before it, and before
// the first key after typed-ahead keys were dropped: replaying the text as
// a key script then drops nothing the program read, and the program reads
// the same keys in the same order, which gives the same screens. A new
// line follows each {Enter} so the text reads by line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/Input.h"

namespace foodweb {

class KeyTranscript {
public:
    KeyTranscript();

    // The text that follows for a key or break the program took; empty for
    // a key the syntax cannot spell, which is left out. It holds while `key`
    // does and until the next call. Inline for the common case, a printable
    // character that stands for itself with nothing before it: its text is
    // the key's own, and costs neither a copy nor a call.
    std::string_view keyTaken(const InputEvent& key, bool afterIdle) {
        if (key.kind == InputKind::Key && key.text.size() == 1 && spelledAsItself(key.text[0]) && !afterIdle &&
            !droppedSinceLastKey_) {
            endsInNewLine_ = false;
            return key.text;
        }
        return spelledKeyTaken(key, afterIdle);
    }
    void typedAheadDropped() { droppedSinceLastKey_ = true; }

    // Whether a key was left out for want of a spelling.
    bool unspellableKeySeen() const { return unspellableKeySeen_; }
    // Whether the text so far is empty or ends in a new line.
    bool endsInNewLine() const { return endsInNewLine_; }

private:
    // A printable character other than '{' (written "{{"): no key name
    // stands for one (they name control characters and scan codes).
    static bool spelledAsItself(char character) { return character >= ' ' && character <= '~' && character != '{'; }
    std::string_view spelledKeyTaken(const InputEvent& key, bool afterIdle);
    // The key's spelling; empty for one the syntax cannot spell, and for a
    // text no key has (neither one character nor "\0" + scan code).
    std::string_view spellingOf(const InputEvent& key) const;

    // The spelling of every key there is, made once: a key costs a look-up,
    // never a spelling made (on the page, each of its calls that may throw
    // goes out to JavaScript and back). One after the other: a character's
    // at its code, a scan code's 256 after, the break's last.
    static constexpr std::size_t kBreakSpelling = 512;
    std::string spellings_;
    std::array<std::uint16_t, kBreakSpelling + 2> spellingStarts_{};
    std::string waitSpelling_;
    std::string text_;  // a spelled key's text with what goes before or after it
    bool droppedSinceLastKey_ = false;
    bool unspellableKeySeen_ = false;
    bool endsInNewLine_ = true;
};

}  // namespace foodweb
