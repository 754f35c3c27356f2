// --record-keys: wraps any back end and writes every key and break the
// program received, in key-script syntax, into an OutputStream as it
// arrives (so a run killed outright loses at most the key in hand); the
// file takes the target's place when the session ends (OutputFile.h).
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
#include "host/ForwardingHost.h"
#include "host/IdleWatch.h"

namespace foodweb {

class RecordingHost final : public ForwardingHost {
public:
    RecordingHost(std::unique_ptr<Host> inner, std::unique_ptr<OutputStream> recording, OutputFailures& failures);

    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void writeText(std::string_view text) override;
    InputEvent pollInput(PollWait wait) override;
    void discardTypedAhead() override;
    void endSession(int exitStatus) override;

private:
    void record(const InputEvent& event);

    std::unique_ptr<OutputStream> recording_;
    OutputFailures& failures_;
    IdleWatch idleWatch_;
    bool discardedSinceLastKey_ = false;
    bool unspellableKeySeen_ = false;
    bool endsInNewLine_ = true;  // nothing written, or a new line last
};

}  // namespace foodweb
