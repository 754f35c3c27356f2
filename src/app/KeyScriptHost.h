// --keys / --keys-file: types a key script ahead of any back end's own
// keys. Keys are handed out in order, {wait} and {shot} hold until the
// program sits idle; keys the back end delivers meanwhile (the real
// keyboard) queue behind the script, while closing the window and host
// keys act at once. Once the script and that queue are played out, every
// poll goes straight to the back end.
#pragma once

#include <deque>
#include <memory>

#include "app/KeyScriptPlayer.h"
#include "host/ForwardingHost.h"

namespace foodweb {

class KeyScriptHost final : public ForwardingHost {
public:
    KeyScriptHost(std::unique_ptr<Host> inner, KeyScript script, KeyScriptPlayer::ShotTaker takeShot);

    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void writeText(std::string_view text) override;
    InputEvent pollInput(PollWait wait) override;
    void discardTypedAhead() override;

private:
    KeyScriptPlayer player_;
    std::deque<InputEvent> queuedBehind_;  // the back end's keys, waiting for the script to end
};

}  // namespace foodweb
