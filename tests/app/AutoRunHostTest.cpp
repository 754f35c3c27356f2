/*
 * Checks the host layer that types "s" by itself, by queueing events in a fake back end beneath it
 * and polling from above as the program would. The layer's state depends on the last wait kind
 * noted and on F5, so each test notes a wait kind before it polls. The tests run on the real
 * clock.
 */
#include "app/AutoRunHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "support/FakeHost.h"

namespace foodweb {
namespace {

using testing::FakeHost;
using namespace std::chrono_literals;

class AutoRun : public ::testing::Test {
protected:
    AutoRun() {
        auto inner = std::make_unique<FakeHost>();
        // The polls go on long after the queue has run dry, and that must not count as the end of
        // input.
        inner->endOfInputWhenEmpty = false;
        // Taken before the move below; the fake then belongs to host, so this pointer is good only
        // while host lives.
        backEnd = inner.get();
        host = std::make_unique<AutoRunHost>(std::move(inner), 1000);
    }

    void pressF5() { backEnd->queueEvent({InputKind::HostCommand, {}, HostCommand::ToggleAutoRun}); }

    // The keys delivered by polls over `duration`.
    std::string keysOver(std::chrono::milliseconds duration) {
        std::string keys;
        for (const auto end = std::chrono::steady_clock::now() + duration; std::chrono::steady_clock::now() < end;) {
            const InputEvent event = host->pollInput(PollWait::MayWait);
            EXPECT_NE(event.kind, InputKind::HostCommand) << "F5 reached the program";
            keys += event.text;
        }
        return keys;
    }

    FakeHost* backEnd = nullptr;
    std::unique_ptr<AutoRunHost> host;
};

TEST_F(AutoRun, TypesOnlyAtTheCommandPoll) {
    for (const WaitKind kind : {WaitKind::Other, WaitKind::LineInput}) {
        host->noteWait(kind);
        pressF5();
        EXPECT_EQ(keysOver(20ms), "") << "typed into wait kind " << static_cast<int>(kind);
        EXPECT_TRUE(host->running());
        pressF5();
        EXPECT_EQ(keysOver(1ms), "");
        EXPECT_FALSE(host->running());
    }
    // Two wait kinds, each switched on and off once, give four notices.
    EXPECT_EQ(backEnd->notices, "auto-run 1000/s\nauto-run off\nauto-run 1000/s\nauto-run off\n");
}

TEST_F(AutoRun, TypesSUntilAnyOtherKeyStopsItAndThatKeyIsDelivered) {
    host->noteWait(WaitKind::CommandPoll);
    EXPECT_EQ(keysOver(5ms), "") << "types nothing while off";
    pressF5();
    const std::string typed = keysOver(20ms);
    // At 1000 keys a second, 20 ms has room for about 20; asking for 2 leaves slack for a busy
    // machine.
    EXPECT_GE(typed.size(), 2u);
    EXPECT_EQ(typed, std::string(typed.size(), 's'));

    backEnd->typeKeys("+");
    // The very next poll must return the "+", not another "s".
    EXPECT_EQ(host->pollInput(PollWait::MayWait).text, "+");
    EXPECT_FALSE(host->running());
    EXPECT_EQ(keysOver(5ms), "");
    EXPECT_EQ(backEnd->notices, "auto-run 1000/s\nauto-run off\n");
}

TEST_F(AutoRun, WhileItTypesTheBackEndNeverSleepsUntilAKey) {
    // The page's MayWait lasts until the next key: auto-run would stall.
    host->noteWait(WaitKind::CommandPoll);
    keysOver(2ms);
    EXPECT_GT(backEnd->waitsUntilAKey, 0) << "while off, the program's waits go through";
    pressF5();
    EXPECT_EQ(host->pollInput(PollWait::MayWait).kind, InputKind::None) << "the poll that takes F5";
    // The poll that took F5 began with auto-run off and may have counted a wait, so counting
    // restarts here.
    backEnd->waitsUntilAKey = 0;
    EXPECT_NE(keysOver(30ms), "");
    EXPECT_EQ(backEnd->waitsUntilAKey, 0);
}

TEST_F(AutoRun, StopsOnABreakToo) {
    host->noteWait(WaitKind::CommandPoll);
    pressF5();
    EXPECT_NE(keysOver(5ms), "");
    backEnd->queueEvent({InputKind::Break, {}});
    EXPECT_EQ(host->pollInput(PollWait::MayWait).kind, InputKind::Break);
    EXPECT_FALSE(host->running());
}

}  // namespace
}  // namespace foodweb
