// What a poll answers: a key, a break, or an event that ends or steers the
// run. Back ends hand these to the session (BackEnd.h); the session hands
// the program's share of them to the Console (Host.h).
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace foodweb {

// What a host key asks of the session. These keys never reach the program.
enum class HostCommand {
    SaveScreenshot,      // F12: the last frame shown, under the next free numbered name
    ToggleAutoRun,       // F5: auto-run on or off
    ToggleGifRecording,  // F9: start or stop an animated GIF recording
    ToggleFullScreen,    // F11, Alt+Enter: full screen on or off
};

enum class InputKind {
    None,         // nothing typed
    Key,          // `text` holds the key: one character, or "\0" + scan code
    Break,        // Ctrl-Break
    EndOfInput,   // no key will ever come: the key script ran out, and the program sat idle
    Quit,         // the user closed the window
    HostCommand,  // a host key was pressed: `command` says which (back end to session only)
    Signal,       // a signal asks the process to end: `signal` says which (session to Console only)
    DisplayLost,  // the display went away (its server died, the window was destroyed)
};

// A key as an event holds it: one character, or "\0" and a PC scan code
// (Keys.h), so never more than two characters. Held in the event itself
// rather than in a string: an event is then copied and dropped as a few
// plain bytes, and every poll hands one on through the session's layers.
class KeyText {
public:
    static constexpr std::size_t kMaxSize = 2;

    constexpr KeyText() = default;
    constexpr explicit KeyText(char character) : characters_{character, '\0'}, size_(1) {}
    // A text of at most kMaxSize characters: a key's, as the key sources
    // and the tests spell it.
    constexpr KeyText(std::string_view text) {
        assert(text.size() <= kMaxSize);
        for (const char character : text.substr(0, kMaxSize)) {
            characters_[size_++] = character;
        }
    }
    constexpr KeyText(const char* text) : KeyText(std::string_view(text)) {}
    KeyText(const std::string& text) : KeyText(std::string_view(text)) {}

    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const char* data() const { return characters_.data(); }
    constexpr char operator[](std::size_t index) const { return characters_[index]; }
    constexpr operator std::string_view() const { return {characters_.data(), size_}; }
    std::string str() const { return std::string(characters_.data(), size_); }

    friend constexpr bool operator==(const KeyText& key, std::string_view text) {
        return std::string_view(key) == text;
    }

private:
    std::array<char, kMaxSize> characters_{};
    std::uint8_t size_ = 0;
};

struct InputEvent {
    InputKind kind = InputKind::None;
    KeyText text;
    HostCommand command{};
    int signal = 0;  // for Signal: SIGINT, SIGTERM or SIGHUP
};

}  // namespace foodweb
