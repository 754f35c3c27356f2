// --record-keys: writes every key and break the program took, in key-script
// syntax (KeyTranscript.h), into an OutputStream as it arrives (so a run
// killed outright loses at most the key in hand); the file takes the
// target's place when the session ends (OutputFile.h). A session in which
// no key came writes no file: the target is kept and that is reported, as
// for every output with nothing to hold.
#pragma once

#include <memory>

#include "app/KeyTranscript.h"
#include "app/OutputFile.h"
#include "app/SessionObserver.h"
#include "host/BackEnd.h"

namespace foodweb {

class KeyRecorder final : public SessionObserver {
public:
    // `backEnd` takes the complaints.
    KeyRecorder(std::unique_ptr<OutputStream> recording, BackEnd& backEnd, OutputFailures& failures);

    void keyTaken(const InputEvent& key, bool afterIdle) noexcept override;
    void typedAheadDropped() override { transcript_.typedAheadDropped(); }
    void sessionEnds() override;

private:
    std::unique_ptr<OutputStream> recording_;
    BackEnd& backEnd_;
    OutputFailures& failures_;
    KeyTranscript transcript_;
};

}  // namespace foodweb
