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

InputEvent KeyScriptPlayer::poll() {
    idleWatch_.notePoll();
    while (step_) {
        const KeyScriptStep step = *step_;
        switch (step.kind) {
        case KeyScriptStep::Kind::Key:
        case KeyScriptStep::Kind::Break:
            if (++typedOfStep_ >= step.repeat) {
                advance();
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
            advance();
            if (step.kind == KeyScriptStep::Kind::Shot) {
                takeShot_(script_.shotPaths[shotsReached_++]);
            }
            break;
        }
    }
    return {};
}

void KeyScriptPlayer::discardTypedAhead() {
    while (step_ && (step_->kind == KeyScriptStep::Kind::Key || step_->kind == KeyScriptStep::Kind::Break)) {
        advance();
    }
    typedOfStep_ = 0;
}

}  // namespace foodweb
