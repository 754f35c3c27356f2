// --record-keys: wraps any back end and writes every key and break the
// program received, in key-script syntax, when the session ends.
//
// {wait} goes before a key when the program sat idle before it, and before
// the first key after typed-ahead keys were dropped: replaying with
// --headless --keys-file then drops nothing the program read, and the
// program reads the same keys in the same order, which gives the same
// screens. A new line follows each {Enter} so the file reads by line.
#pragma once

#include <memory>
#include <string>

#include "host/ForwardingHost.h"
#include "host/IdleWatch.h"

namespace foodweb {

class RecordingHost final : public ForwardingHost {
public:
    RecordingHost(std::unique_ptr<Host> inner, std::string path);

    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void writeText(std::string_view text) override;
    InputEvent pollInput(PollWait wait) override;
    void discardTypedAhead() override;
    void endSession(int exitStatus) override;

private:
    void record(const InputEvent& event);

    std::string path_;
    IdleWatch idleWatch_;
    bool discardedSinceLastKey_ = false;
    bool unspellableKeySeen_ = false;
    std::string recording_;
};

}  // namespace foodweb
