// How keys are spelled in an InputEvent's text: a key with a character is
// that character (Enter is "\r", Backspace "\b", Esc "\x1b", Tab "\t",
// Ctrl-C "\x03"); a key without one is "\0" followed by its PC scan code.
// The names of the keys that have no printable character are listed here
// once, for key scripts, recordings and the help.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/Input.h"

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

inline constexpr KeyText extendedKey(ScanCode code) {
    const char text[] = {'\0', static_cast<char>(code)};
    return KeyText(std::string_view(text, sizeof text));
}

// A named key: its character, or (character 0) its scan code.
struct NamedKey {
    std::string_view name;
    char character;
    ScanCode scanCode;

    constexpr KeyText text() const { return character != '\0' ? KeyText(character) : extendedKey(scanCode); }
};

inline constexpr std::array<NamedKey, 27> kNamedKeys{{
    {"Enter", kEnter, {}}, {"Esc", kEscape, {}}, {"Backspace", kBackspace, {}}, {"Tab", kTab, {}},
    {"Up", '\0', kUp}, {"Down", '\0', kDown}, {"Left", '\0', kLeft}, {"Right", '\0', kRight},
    {"Home", '\0', kHome}, {"End", '\0', kEnd}, {"PgUp", '\0', kPageUp}, {"PgDn", '\0', kPageDown},
    {"Ins", '\0', kInsert}, {"Del", '\0', kDelete},
    {"F1", '\0', kF1}, {"F2", '\0', kF2}, {"F3", '\0', kF3}, {"F4", '\0', kF4}, {"F5", '\0', kF5},
    {"F6", '\0', kF6}, {"F7", '\0', kF7}, {"F8", '\0', kF8}, {"F9", '\0', kF9}, {"F10", '\0', kF10},
    {"F11", '\0', kF11}, {"F12", '\0', kF12},
    {"Ctrl-C", kCtrlC, {}},
}};

// Ctrl-Break is no key but a break of its own (InputKind::Break).
inline constexpr std::string_view kBreakName = "Ctrl-Break";

}  // namespace foodweb::keys
