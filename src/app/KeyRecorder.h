// --record-keys: writes every key and break the program took, in key-script
// syntax, into an OutputStream as it arrives (so a run killed outright
// loses at most the key in hand); the file takes the target's place when
// the session ends (OutputFile.h).
//
// {wait} goes before a key when the program sat idle before it, and before
// the first key after typed-ahead keys were dropped: replaying with
// --headless --keys-file then drops nothing the program read, and the
// program reads the same keys in the same order, which gives the same
// screens. A new line follows each {Enter} so the file reads by line. A
// session in which no key came writes no file: the target is kept and that
// is reported, as for every output with nothing to hold.
#pragma once

#include <memory>
#include <string>

#include "app/OutputFile.h"
#include "app/SessionObserver.h"
#include "host/BackEnd.h"

namespace foodweb {

class KeyRecorder final : public SessionObserver {
public:
    // `backEnd` takes the complaints.
    KeyRecorder(std::unique_ptr<OutputStream> recording, BackEnd& backEnd, OutputFailures& failures);

    void keyTaken(const InputEvent& key, bool afterIdle) override;
    void typedAheadDropped() override { droppedSinceLastKey_ = true; }
    void sessionEnds() override;

private:
    std::unique_ptr<OutputStream> recording_;
    BackEnd& backEnd_;
    OutputFailures& failures_;
    bool droppedSinceLastKey_ = false;
    bool unspellableKeySeen_ = false;
    bool endsInNewLine_ = true;  // nothing written, or a new line last
};

}  // namespace foodweb
