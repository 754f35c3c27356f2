#include "app/SignalKeys.h"

#include <array>
#include <atomic>

namespace foodweb {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// The signal noted, 0 while none came. Only the handler writes it.
volatile std::sig_atomic_t signalNoted = 0;
// The back end whose wait the handler ends, so that the poll answers now.
std::atomic<BackEnd*> waitToInterrupt{nullptr};
static_assert(std::atomic<BackEnd*>::is_always_lock_free, "the handler reads it");

extern "C" void noteSignal(int signal) {
    signalNoted = signal;
    if (BackEnd* backEnd = waitToInterrupt.load()) {
        backEnd->interruptWait();
    }
}

}  // namespace

SignalKeys::SignalKeys(BackEnd& waiting) {
    signalNoted = 0;
    waitToInterrupt = &waiting;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a poll that waits is cut short and answers at once,
    // and where a back end's wait goes on after a signal (SDL's), the
    // handler ends it.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        sigaction(kEndingSignals[i], nullptr, &earlier_[i]);
        // A signal ignored from the start stays ignored (nohup, a job put
        // in the background by a shell without job control).
        if (earlier_[i].sa_handler != SIG_IGN) {
            sigaction(kEndingSignals[i], &action, nullptr);
        }
    }
}

SignalKeys::~SignalKeys() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        sigaction(kEndingSignals[i], &earlier_[i], nullptr);
    }
    waitToInterrupt = nullptr;
}

std::optional<InputEvent> SignalKeys::nextKey() const {
    if (signalNoted == 0) {
        return std::nullopt;
    }
    InputEvent ending;
    ending.kind = InputKind::Signal;
    ending.signal = signalNoted;
    return ending;
}

}  // namespace foodweb
