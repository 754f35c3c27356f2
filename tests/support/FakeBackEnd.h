// A BackEnd for the session's unit tests: its events come from a queue, and
// what the session asked of it (the poll states, notices, full-screen
// toggles, offered files, the end) is kept for the test to look at.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/BackEnd.h"

namespace foodweb::testing {

class FakeBackEnd : public BackEnd {
public:
    // Queues keys: each character is one key; use queueEvent for others.
    void typeKeys(std::string_view keys) {
        for (const char c : keys) {
            events.push_back({InputKind::Key, std::string(1, c)});
        }
    }
    void queueEvent(InputEvent event) { events.push_back(std::move(event)); }
    void queueCommand(HostCommand command) { events.push_back({InputKind::HostCommand, {}, command}); }

    bool enterGraphicsMode() override { return true; }
    void leaveGraphicsMode() override {}
    // Keeps the frame's references, as a back end that presents later does.
    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange&) override {
        ++framesShown;
        shownPixels = &pixels;
        shownPalette = &palette;
    }
    void writeText(std::string_view text) override { textOutput += text; }
    void writeDiagnostic(std::string_view text) override { diagnostics += text; }
    InputEvent pollInput(const PollState& state) override {
        polls.push_back(state);
        if (events.empty()) {
            return {};
        }
        InputEvent event = events.front();
        events.pop_front();
        return event;
    }
    void discardTypedAhead() override { events.clear(); }
    void pauseBeforeFailureWait() override {}
    bool toggleFullScreen() override {
        fullScreen = !fullScreen;
        return fullScreen;
    }
    void offerFile(const std::string& path) override { offered.push_back(path); }
    void showNotice(std::string_view notice) override { notices += std::string(notice) + "\n"; }
    void endSession(int exitStatus) override { endedWith = exitStatus; }

    std::deque<InputEvent> events;
    std::vector<PollState> polls;  // every poll's state, in order
    int framesShown = 0;
    const ScreenMemory* shownPixels = nullptr;  // the last frame's, as handed over
    const Palette* shownPalette = nullptr;
    bool fullScreen = false;
    std::vector<std::string> offered;
    std::string notices;
    std::string textOutput;
    std::string diagnostics;
    int endedWith = -1;
};

}  // namespace foodweb::testing
