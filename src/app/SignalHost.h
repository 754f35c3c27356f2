// Signals that ask the process to end (SIGINT, SIGTERM, SIGHUP): while this
// host exists their handler only notes the signal, and the next poll, by
// the program or by the failure end's key wait, answers InputKind::Signal.
// The program then ends the way it always does, unwinding to main, so the
// terminal is given back, the recording finished and the exports written,
// and the process exits with 128 + the signal's number. The program polls
// for keys whatever screen it is on, so the end comes within a poll. A
// signal the process was started with ignored (nohup) stays ignored.
#pragma once

#include <csignal>
#include <memory>

#include "host/ForwardingHost.h"

namespace foodweb {

class SignalHost final : public ForwardingHost {
public:
    // Installs the handlers; the destructor puts the earlier ones back.
    explicit SignalHost(std::unique_ptr<Host> inner);
    ~SignalHost() override;
    SignalHost(const SignalHost&) = delete;
    SignalHost& operator=(const SignalHost&) = delete;

    InputEvent pollInput(PollWait wait) override;

private:
    struct sigaction earlier_[3];
};

}  // namespace foodweb
