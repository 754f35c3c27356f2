// --record-keys: wraps any back end and writes every key and break the
// program received, in key-script syntax, when the session ends.
//
// {wait} goes before a key when the program sat idle before it, and before
// the first key after typed-ahead keys were dropped: replaying with
// --headless --keys-file then drops nothing the program read, and the
// program reads the same keys in the same order, which gives the same
// screens. A new line follows each {Enter} so the file reads by line.
//
// One key read again and again with nothing between but idle waits (auto-
// run's "s", a held key) is written as {repeat N KEY} where that is
// shorter: the program reads the same keys in the same order either way,
// and only a discard, which ends such a run, makes waits matter.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/KeyScript.h"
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
    void endRun();

    // The run of one key being recorded, not yet written.
    struct KeyRun {
        KeyScriptStep step;
        std::string spelling;  // one key's
        std::string asTyped;   // the run as written key by key, waits included
        bool startsWithWait = false;
    };

    std::string path_;
    IdleWatch idleWatch_;
    bool discardedSinceLastKey_ = false;
    bool unspellableKeySeen_ = false;
    std::string recording_;
    std::optional<KeyRun> run_;
};

}  // namespace foodweb
