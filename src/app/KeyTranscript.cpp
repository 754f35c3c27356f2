/*
 * Turns taken keys into key-script text: the constructor spells the whole key table into one
 * string, each key is then looked up by index, and text is assembled only to add a {wait} or line
 * break.
 */
#include "app/KeyTranscript.h"

#include "app/KeyScript.h"
#include "host/Keys.h"

namespace foodweb {

KeyTranscript::KeyTranscript() : waitSpelling_(formatKeyScriptStep(KeyScriptStep::wait())) {
    for (std::size_t index = 0; index <= kBreakSpelling; ++index) {
        // A key without a spelling adds nothing, so its start equals the next one's and its lookup
        // is empty.
        spellingStarts_[index] = static_cast<std::uint16_t>(spellings_.size());
        const char code = static_cast<char>(index % 256);
        const KeyText text = index < 256 ? KeyText(code) : keys::extendedKey(static_cast<keys::ScanCode>(code));
        const KeyScriptStep step = index == kBreakSpelling ? KeyScriptStep::breakKey() : KeyScriptStep::key(text);
        spellings_ += formatKeyScriptStep(step);
    }
    spellingStarts_[kBreakSpelling + 1] = static_cast<std::uint16_t>(spellings_.size());
}

std::string_view KeyTranscript::spellingOf(const InputEvent& key) const {
    std::size_t index = kBreakSpelling;
    if (key.kind != InputKind::Break) {
        if (key.text.size() == 1) {
            index = static_cast<unsigned char>(key.text[0]);
        } else if (key.text.size() == 2 && key.text[0] == '\0') {
            // Scan code 59 gives 256 + 59 = 315, clear of the one-byte keys at 0 to 255.
            index = 256 + static_cast<unsigned char>(key.text[1]);
        } else {
            return {};
        }
    }
    const std::size_t start = spellingStarts_[index];
    return std::string_view(spellings_).substr(start, spellingStarts_[index + 1] - start);
}

std::string_view KeyTranscript::spelledKeyTaken(const InputEvent& key, bool afterIdle) {
    const std::string_view spelling = spellingOf(key);
    if (spelling.empty()) {
        unspellableKeySeen_ = true;
        return {};
    }
    const bool wait = afterIdle || droppedSinceLastKey_;
    // A left-out key returns before this, so the {wait} for a drop passes to the next key.
    droppedSinceLastKey_ = false;
    endsInNewLine_ = key.text.size() == 1 && key.text[0] == keys::kEnter;
    if (!wait && !endsInNewLine_) {
        return spelling;
    }
    text_.clear();
    if (wait) {
        text_ += waitSpelling_;
    }
    text_ += spelling;
    // Enter after idle gives "{wait}{Enter}" and a line break, which the parser skips.
    if (endsInNewLine_) {
        text_ += '\n';
    }
    return text_;
}

}  // namespace foodweb
