#include "app/KeyScriptPlayer.h"

#include <utility>

namespace foodweb {

KeyScriptPlayer::KeyScriptPlayer(KeyScript script, ShotTaker takeShot)
    : script_(std::move(script)), takeShot_(std::move(takeShot)) {
    advance();
}

void KeyScriptPlayer::advance() {
    playedOut_ = !readKeyScriptStep(script_, nextOffset_, step_);
    typedOfStep_ = 0;
}

std::optional<InputEvent> KeyScriptPlayer::nextKey(const SessionPoll& poll) {
    // One answer, built where it is returned: a key's text is not moved
    // on the way.
    std::optional<InputEvent> answer;
    while (!playedOut_ && !answer) {
        const KeyScriptStep step = step_;
        switch (step.kind) {
        case KeyScriptStep::Kind::Key:
        case KeyScriptStep::Kind::Break:
            if (++typedOfStep_ >= step.repeat) {
                advance();
            }
            answer.emplace();
            if (step.kind == KeyScriptStep::Kind::Break) {
                answer->kind = InputKind::Break;
            } else {
                answer->kind = InputKind::Key;
                answer->text = step.keyText();
            }
            break;
        case KeyScriptStep::Kind::Wait:
        case KeyScriptStep::Kind::Shot:
            if (!poll.idle) {
                answer.emplace();  // None: the poll is held
                break;
            }
            advance();
            if (step.kind == KeyScriptStep::Kind::Shot) {
                takeShot_(script_.shotPaths[shotsReached_++]);
            }
            break;
        }
    }
    // Without an answer the script is played out, its last steps {wait}s
    // or {shot}s that passed: the sources behind it answer this poll.
    return answer;
}

void KeyScriptPlayer::discardTypedAhead() {
    while (!playedOut_ && (step_.kind == KeyScriptStep::Kind::Key || step_.kind == KeyScriptStep::Kind::Break)) {
        advance();
    }
    typedOfStep_ = 0;
}

}  // namespace foodweb
