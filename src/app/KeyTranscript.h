// The keys the program took, as key-script text: what --record-keys and the
// kept session write, piece by piece as the keys come.
//
// {wait} goes before a key when the program sat idle before it, and before
// the first key after typed-ahead keys were dropped: replaying the text as
// a key script then drops nothing the program read, and the program reads
// the same keys in the same order, which gives the same screens. A new
// line follows each {Enter} so the text reads by line.
#pragma once

#include <string>

#include "host/Input.h"

namespace foodweb {

class KeyTranscript {
public:
    // The text that follows for a key or break the program took; empty for
    // a key the syntax cannot spell, which is left out. It holds until the
    // next call.
    const std::string& keyTaken(const InputEvent& key, bool afterIdle);
    void typedAheadDropped() { droppedSinceLastKey_ = true; }

    // Whether a key was left out for want of a spelling.
    bool unspellableKeySeen() const { return unspellableKeySeen_; }
    // Whether the text so far is empty or ends in a new line.
    bool endsInNewLine() const { return endsInNewLine_; }

private:
    // The key before and its spelling: most keys are the one before again
    // (auto-run's, a {repeat}'s), and cost no new spelling.
    InputKind lastKind_ = InputKind::None;
    std::string lastText_;
    std::string lastSpelling_;
    std::string text_;
    bool droppedSinceLastKey_ = false;
    bool unspellableKeySeen_ = false;
    bool endsInNewLine_ = true;
};

}  // namespace foodweb
