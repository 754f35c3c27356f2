#include "app/KeyScriptPlayer.h"

#include <utility>

namespace foodweb {

KeyScriptPlayer::KeyScriptPlayer(KeyScript script, ShotTaker takeShot)
    : script_(std::move(script)), takeShot_(std::move(takeShot)) {}

std::optional<InputEvent> KeyScriptPlayer::nextKey(const SessionPoll& poll) {
    while (!playedOut()) {
        const KeyScriptStep& step = script_.steps[next_];
        switch (step.kind) {
        case KeyScriptStep::Kind::Key:
        case KeyScriptStep::Kind::Break:
            if (++typedOfStep_ >= step.repeat) {
                typedOfStep_ = 0;
                ++next_;
            }
            if (step.kind == KeyScriptStep::Kind::Break) {
                return InputEvent{InputKind::Break, ""};
            }
            return InputEvent{InputKind::Key, step.keyText()};
        case KeyScriptStep::Kind::Wait:
        case KeyScriptStep::Kind::Shot:
            if (!poll.idle) {
                return InputEvent{};
            }
            ++next_;
            if (step.kind == KeyScriptStep::Kind::Shot) {
                takeShot_(script_.shotPaths[shotsReached_++]);
            }
            break;
        }
    }
    // The last steps were {wait}s or {shot}s that passed: the sources
    // behind the script answer this poll already.
    return std::nullopt;
}

void KeyScriptPlayer::discardTypedAhead() {
    typedOfStep_ = 0;
    while (!playedOut() && (script_.steps[next_].kind == KeyScriptStep::Kind::Key ||
                            script_.steps[next_].kind == KeyScriptStep::Kind::Break)) {
        ++next_;
    }
}

}  // namespace foodweb
