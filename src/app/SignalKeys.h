// Signals that ask the process to end (SIGINT, SIGTERM, SIGHUP): while this
// object exists their handler only notes the signal, and the session's
// next poll, by the program or by the failure end's key wait, answers
// InputKind::Signal before it asks the back end or any other source. The
// program then ends the way it always does, unwinding to main, so the
// terminal is given back, the recordings finished and the exports written,
// and the process exits with 128 + the signal's number. The program polls
// for keys whatever screen it is on, so the end comes within a poll: the
// handler ends the back end's wait (BackEnd::interruptWait). A signal the
// process was started with ignored (nohup) stays ignored.
#pragma once

#include <csignal>
#include <optional>

#include "host/BackEnd.h"
#include "host/Input.h"

namespace foodweb {

class SignalKeys {
public:
    // Installs the handlers, which end `waiting`'s wait; the destructor puts
    // the earlier ones back.
    explicit SignalKeys(BackEnd& waiting);
    ~SignalKeys();
    SignalKeys(const SignalKeys&) = delete;
    SignalKeys& operator=(const SignalKeys&) = delete;

    // The Signal event once a signal came, else nullopt.
    std::optional<InputEvent> nextKey() const;

private:
    struct sigaction earlier_[3];
};

}  // namespace foodweb
