// How keys are spelled in an InputEvent's text: a key with a character is
// that character (Enter is "\r", Backspace "\b", Esc "\x1b", Tab "\t",
// Ctrl-C "\x03"); a key without one is "\0" followed by its PC scan code.
#pragma once

#include <cstdint>
#include <string>

namespace foodweb::keys {

inline constexpr char kEnter = '\r';
inline constexpr char kBackspace = '\b';
inline constexpr char kEscape = '\x1b';
inline constexpr char kTab = '\t';
inline constexpr char kCtrlC = '\x03';

enum ScanCode : std::uint8_t {
    kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
    kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77,
    kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83,
    kF11 = 133, kF12 = 134,
};

inline std::string extendedKey(ScanCode code) {
    return std::string{'\0', static_cast<char>(code)};
}

}  // namespace foodweb::keys
