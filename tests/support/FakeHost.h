// A Host for the Console's unit tests: keys come from a queue, frames and
// text are kept for the test to look at, and an empty queue reports the end
// of input.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"

namespace foodweb::testing {

class FakeHost : public Host {
public:
    // Queues keys: each character is one key; use queueEvent for others.
    void typeKeys(std::string_view keys) {
        for (const char c : keys) {
            events.push_back({InputKind::Key, std::string(1, c)});
        }
    }
    void queueEvent(InputEvent event) { events.push_back(std::move(event)); }

    bool enterGraphicsMode() override {
        ++graphicsModeEntries;
        return hasGraphicsMode;
    }
    void leaveGraphicsMode() override { ++graphicsModeExits; }
    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override {
        ++framesShown;
        lastChange = change;
        lastPixels = pixels;
        lastPalette = palette;
        handedPixels = &pixels;
        handedPalette = &palette;
    }
    void writeText(std::string_view text) override { textOutput += text; }
    void writeDiagnostic(std::string_view text) override { diagnostics += text; }
    InputEvent pollInput() override {
        ++polls;
        if (events.empty()) {
            return {endOfInputWhenEmpty ? InputKind::EndOfInput : InputKind::None, {}};
        }
        InputEvent event = events.front();
        events.pop_front();
        return event;
    }
    void noteWait(WaitKind kind) override { waitKinds.push_back(kind); }
    void discardTypedAhead() override {
        discardedKeys += static_cast<int>(events.size());
        events.clear();
    }
    void pauseBeforeFailureWait() override {
        ++pauses;
        pixelsShownAtPause = lastPixels;
    }

    bool hasGraphicsMode = true;
    bool endOfInputWhenEmpty = true;
    std::deque<InputEvent> events;
    std::vector<WaitKind> waitKinds;  // every noteWait, in order
    int graphicsModeEntries = 0;
    int graphicsModeExits = 0;
    int framesShown = 0;
    int polls = 0;
    int discardedKeys = 0;
    int pauses = 0;
    ScreenMemory lastPixels{};  // a copy of the last frame, taken when it was handed over
    const ScreenMemory* handedPixels = nullptr;  // the last frame as handed over
    const Palette* handedPalette = nullptr;
    ScreenMemory pixelsShownAtPause{};  // what the display showed during the pause
    Palette lastPalette{};
    FrameChange lastChange{};
    std::string textOutput;
    std::string diagnostics;
};

}  // namespace foodweb::testing
