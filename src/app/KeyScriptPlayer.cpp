#include "app/KeyScriptPlayer.h"

#include <utility>

namespace foodweb {

KeyScriptPlayer::KeyScriptPlayer(KeyScript script, ShotTaker takeShot)
    : script_(std::move(script)), takeShot_(std::move(takeShot)) {
    advance();
}

void KeyScriptPlayer::advance() {
    step_ = readKeyScriptStep(script_, nextOffset_);
    typedOfStep_ = 0;
}

std::optional<InputEvent> KeyScriptPlayer::nextKey(const SessionPoll& poll) {
    while (step_) {
        const KeyScriptStep step = *step_;
        switch (step.kind) {
        case KeyScriptStep::Kind::Key:
        case KeyScriptStep::Kind::Break: {
            if (++typedOfStep_ >= step.repeat) {
                advance();
            }
            // Built where it is returned: a key's text is not moved again.
            std::optional<InputEvent> typed(std::in_place);
            if (step.kind == KeyScriptStep::Kind::Break) {
                typed->kind = InputKind::Break;
            } else {
                typed->kind = InputKind::Key;
                step.assignKeyText(typed->text);
            }
            return typed;
        }
        case KeyScriptStep::Kind::Wait:
        case KeyScriptStep::Kind::Shot:
            if (!poll.idle) {
                return InputEvent{};
            }
            advance();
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
    while (step_ && (step_->kind == KeyScriptStep::Kind::Key || step_->kind == KeyScriptStep::Kind::Break)) {
        advance();
    }
    typedOfStep_ = 0;
}

}  // namespace foodweb
