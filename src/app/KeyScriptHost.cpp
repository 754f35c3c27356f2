#include "app/KeyScriptHost.h"

#include <utility>

namespace foodweb {

KeyScriptHost::KeyScriptHost(std::unique_ptr<Host> inner, KeyScript script, KeyScriptPlayer::ShotTaker takeShot)
    : ForwardingHost(std::move(inner)), player_(std::move(script), std::move(takeShot)) {}

void KeyScriptHost::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    player_.noteScreenChange();
    inner().showFrame(pixels, palette, change);
}

void KeyScriptHost::writeText(std::string_view text) {
    player_.noteScreenChange();
    inner().writeText(text);
}

InputEvent KeyScriptHost::pollInput(PollWait wait) {
    if (player_.playedOut() && queuedBehind_.empty() && player_.idle()) {
        return inner().pollInput(wait);
    }
    // The back end still gets every poll (it presents frames and takes in
    // its events there), but never sleeps while the script has keys to type.
    // Its event is dealt with first and gone before the script's poll: the
    // web build then makes that call without its exception wrapper.
    InputKind ownKind = InputKind::None;
    {
        InputEvent own = inner().pollInput(PollWait::NoWait);
        ownKind = own.kind;
        switch (own.kind) {
            case InputKind::Quit:
            case InputKind::HostCommand:
            case InputKind::Signal:
            case InputKind::DisplayLost: return own;
            case InputKind::Key:
            case InputKind::Break: queuedBehind_.push_back(std::move(own)); break;
            case InputKind::None:
            case InputKind::EndOfInput: break;  // stands only if the script runs out below
        }
    }
    // Counted even once the script is played out: its last key's effect
    // must be drawn before the back end's answers stand.
    InputEvent scripted = player_.poll();
    if (scripted.kind != InputKind::None || !player_.playedOut()) {
        return scripted;
    }
    if (queuedBehind_.empty()) {
        // The script has run out: the back end's end of input stands once
        // the program has drawn what the last key did.
        return ownKind == InputKind::EndOfInput && player_.idle() ? InputEvent{InputKind::EndOfInput, {}} : InputEvent{};
    }
    InputEvent next = std::move(queuedBehind_.front());
    queuedBehind_.pop_front();
    return next;
}

void KeyScriptHost::discardTypedAhead() {
    player_.discardTypedAhead();
    queuedBehind_.clear();
    inner().discardTypedAhead();
}

}  // namespace foodweb
