/*
 * Turns script steps into input events, at most one per poll. Waits and shots yield no event: once
 * idle, the loop passes them and reaches the next key within the same poll. Screen changes must be
 * noted between polls, or a wait ends early.
 */
#include "app/KeyScriptPlayer.h"

#include <utility>

namespace foodweb {

KeyScriptPlayer::KeyScriptPlayer(KeyScript script, ShotTaker takeShot)
    : script_(std::move(script)), takeShot_(std::move(takeShot)) {}

InputEvent KeyScriptPlayer::poll() {
    idleWatch_.notePoll();
    while (!playedOut()) {
        const KeyScriptStep& step = script_.steps[next_];
        switch (step.kind) {
        case KeyScriptStep::Kind::Key:
        case KeyScriptStep::Kind::Break:
            // With repeat 3 the count runs 1, 2, then 3 resets it and advances next_; step still
            // refers to the entry just typed.
            if (++typedOfStep_ >= step.repeat) {
                typedOfStep_ = 0;
                ++next_;
            }
            idleWatch_.noteKeyHandedOver();  // a {wait} after it holds for two more quiet polls
            if (step.kind == KeyScriptStep::Kind::Break) {
                return {InputKind::Break, ""};
            }
            return {InputKind::Key, step.keyText()};
        case KeyScriptStep::Kind::Wait:
        case KeyScriptStep::Kind::Shot:
            if (!idle()) {
                return {};
            }
            ++next_;
            if (step.kind == KeyScriptStep::Kind::Shot) {
                takeShot_(script_.shotPaths[shotsReached_++]);
            }
            break;
        }
    }
    return {};
}

void KeyScriptPlayer::discardTypedAhead() {
    // A repeat dropped halfway must not shorten a later one.
    typedOfStep_ = 0;
    // Stopping at a shot keeps shotsReached_ in line with shotPaths.
    while (!playedOut() && (script_.steps[next_].kind == KeyScriptStep::Kind::Key ||
                            script_.steps[next_].kind == KeyScriptStep::Kind::Break)) {
        ++next_;
    }
}

}  // namespace foodweb
