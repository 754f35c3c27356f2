#include "app/KeyTranscript.h"

#include "app/KeyScript.h"
#include "host/Keys.h"

namespace foodweb {

std::string KeyTranscript::keyTaken(const InputEvent& key, bool afterIdle) {
    const KeyScriptStep step =
        key.kind == InputKind::Break ? KeyScriptStep::breakKey() : KeyScriptStep::key(key.text);
    const std::string spelling = formatKeyScriptStep(step);
    if (spelling.empty()) {
        unspellableKeySeen_ = true;
        return {};
    }
    std::string text;
    if (afterIdle || droppedSinceLastKey_) {
        text = formatKeyScriptStep(KeyScriptStep::wait());
    }
    droppedSinceLastKey_ = false;
    text += spelling;
    endsInNewLine_ = key.text.size() == 1 && key.text[0] == keys::kEnter;
    if (endsInNewLine_) {
        text += '\n';
    }
    return text;
}

}  // namespace foodweb
