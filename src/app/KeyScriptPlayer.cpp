#include "app/KeyScriptPlayer.h"

#include <utility>

namespace foodweb {

KeyScriptPlayer::KeyScriptPlayer(KeyScript script, ShotTaker takeShot)
    : script_(std::move(script)), takeShot_(std::move(takeShot)) {}

InputEvent KeyScriptPlayer::poll() {
    idleWatch_.notePoll();
    while (!playedOut()) {
        const KeyScriptStep& step = script_[next_];
        switch (step.kind) {
        case KeyScriptStep::Kind::Key:
            ++next_;
            noteKeyHandedOut();
            return {InputKind::Key, step.text};
        case KeyScriptStep::Kind::Break:
            ++next_;
            noteKeyHandedOut();
            return {InputKind::Break, ""};
        case KeyScriptStep::Kind::Wait:
        case KeyScriptStep::Kind::Shot:
            if (!idle()) {
                return {};
            }
            ++next_;
            if (step.kind == KeyScriptStep::Kind::Shot) {
                takeShot_(step.text);
            }
            break;
        }
    }
    return {};
}

void KeyScriptPlayer::discardTypedAhead() {
    while (!playedOut() && (script_[next_].kind == KeyScriptStep::Kind::Key ||
                            script_[next_].kind == KeyScriptStep::Kind::Break)) {
        ++next_;
    }
}

}  // namespace foodweb
