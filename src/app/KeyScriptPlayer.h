// --keys / --keys-file: the key script, the session's first source of keys.
// Keys are handed out in order, one a poll; {wait} and {shot} hold the poll
// until the program sits idle, and a {shot} reached is handed to the shot
// taker. Until the script is played out it decides every poll, so the keys
// typed on the back end meanwhile queue behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/KeyScript.h"
#include "app/KeySource.h"

namespace foodweb {

class KeyScriptPlayer final : public KeySource {
public:
    using ShotTaker = std::function<void(const std::string& path)>;

    KeyScriptPlayer(KeyScript script, ShotTaker takeShot);

    // The next key or break; None while a {wait} or {shot} holds; nullopt
    // once the script is played out.
    std::optional<InputEvent> nextKey(const SessionPoll& poll) override;
    PollWait backEndWait(const SessionPoll&) const override {
        return playedOut() ? PollWait::MayWait : PollWait::NoWait;
    }
    // Drops the keys and breaks before the next {wait} or {shot}: the keys
    // typed before the program went idle.
    void discardTypedAhead() override;

    bool playedOut() const { return playedOut_; }

private:
    // Moves on to the next step of the script's text.
    void advance();

    KeyScript script_;
    ShotTaker takeShot_;
    KeyScriptStep step_;                 // the step being played, unless played out
    bool playedOut_ = false;
    std::size_t nextOffset_ = 0;         // where the step after it begins in the text
    std::uint32_t typedOfStep_ = 0;      // times step_ was typed, for a repeat
    std::size_t shotsReached_ = 0;   // Shot steps passed, which index the script's shot paths
};

}  // namespace foodweb
