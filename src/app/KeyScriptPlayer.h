// Plays a key script to the program, one poll at a time: keys are handed
// out in order, {wait} and {shot} hold until the program sits idle.
// KeyScriptHost plays a script this way ahead of any back end's own keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/Host.h"
#include "host/IdleWatch.h"
#include "app/KeyScript.h"

namespace foodweb {

class KeyScriptPlayer {
public:
    using ShotTaker = std::function<void(const std::string& path)>;

    KeyScriptPlayer(KeyScript script, ShotTaker takeShot);

    // A frame was shown or text written.
    void noteScreenChange() { idleWatch_.noteScreenChange(); }

    // Call once for each of the program's polls. Returns the next key or
    // break, or None while a {wait} or {shot} holds or when the script is
    // played out. A {shot} reached is handed to the shot taker.
    InputEvent poll();

    // Drops the keys and breaks before the next {wait} or {shot}: the keys
    // typed before the program went idle.
    void discardTypedAhead();

    bool playedOut() const { return !step_; }
    bool idle() const { return idleWatch_.idle(); }

private:
    // Moves on to the next step of the script's text.
    void advance();

    KeyScript script_;
    ShotTaker takeShot_;
    std::optional<KeyScriptStep> step_;  // the step being played; none once played out
    std::size_t nextOffset_ = 0;         // where the step after it begins in the text
    std::uint32_t typedOfStep_ = 0;      // times step_ was typed, for a repeat
    std::size_t shotsReached_ = 0;   // Shot steps passed, which index the script's shot paths
    IdleWatch idleWatch_;
};

}  // namespace foodweb
