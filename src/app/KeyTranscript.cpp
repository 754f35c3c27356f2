#include "app/KeyTranscript.h"

#include "app/KeyScript.h"
#include "host/Keys.h"

namespace foodweb {

std::string_view KeyTranscript::spelledKeyTaken(const InputEvent& key, bool afterIdle) {
    if (key.kind != lastKind_ || key.text != lastText_) {
        const KeyScriptStep step =
            key.kind == InputKind::Break ? KeyScriptStep::breakKey() : KeyScriptStep::key(key.text);
        lastSpelling_ = formatKeyScriptStep(step);
        lastKind_ = key.kind;
        lastText_ = key.text;
    }
    text_.clear();
    if (lastSpelling_.empty()) {
        unspellableKeySeen_ = true;
        return text_;
    }
    if (afterIdle || droppedSinceLastKey_) {
        text_ = formatKeyScriptStep(KeyScriptStep::wait());
    }
    droppedSinceLastKey_ = false;
    text_ += lastSpelling_;
    endsInNewLine_ = key.text.size() == 1 && key.text[0] == keys::kEnter;
    if (endsInNewLine_) {
        text_ += '\n';
    }
    return text_;
}

}  // namespace foodweb
