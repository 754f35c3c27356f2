// The narrow interface between the Console and the machine it runs on.
//
// A back end shows 320x200 frames of palette indexes, delivers key presses
// and writes the text that the program prints before it switches to (and
// after it leaves) the graphics screen. The Console is its only user; every
// back end knows nothing but this interface and its own library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace foodweb {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;

// One palette entry, each component 0-63 as the display hardware holds it.
struct Rgb6 {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

using Palette = std::array<Rgb6, 256>;
using ScreenMemory = std::array<std::uint8_t, kScreenBytes>;

// Scales a 6-bit palette component to 8 bits, filling the low bits from the
// high ones so that 63 becomes 255.
constexpr std::uint8_t expandComponent(std::uint8_t value6) {
    return static_cast<std::uint8_t>((value6 << 2) | (value6 >> 4));
}

enum class InputKind {
    None,        // nothing typed
    Key,         // `text` holds the key: one character, or "\0" + scan code
    Break,       // Ctrl-Break
    EndOfInput,  // a key script ran out and the program sat idle
    Quit,        // the user closed the window
};

struct InputEvent {
    InputKind kind = InputKind::None;
    std::string text;
};

class Host {
public:
    virtual ~Host() = default;

    // Switches the display to the 320x200 256-colour screen. Returns false
    // when the host has no such screen. Called only from text mode.
    virtual bool enterGraphicsMode() = 0;

    // Gives the display back in the text mode found at start. Called only
    // from graphics mode.
    virtual void leaveGraphicsMode() = 0;

    // Shows a frame. Called in graphics mode, only when the pixels or the
    // palette differ from the last frame shown, right before a key poll.
    virtual void showFrame(const ScreenMemory& pixels, const Palette& palette) = 0;

    // Writes text printed in text mode; '\n' ends a line, '\b' steps back.
    virtual void writeText(std::string_view text) = 0;

    // Writes a copy of a failure report where it survives the display
    // (standard error).
    virtual void writeDiagnostic(std::string_view text) = 0;

    // Returns the next input event without waiting for one to arrive; when
    // nothing is queued a host may block for a few milliseconds first.
    virtual InputEvent pollInput() = 0;

    // Drops the keys typed ahead that the program has not read yet.
    virtual void discardTypedAhead() = 0;

    // The short pause before the failure end's key wait.
    virtual void pauseBeforeFailureWait() = 0;

    // Called once when the program ends, with its exit status: the host
    // writes what it was asked to write (screenshots, dumps, recordings)
    // and releases the display.
    virtual void endSession(int exitStatus) = 0;
};

}  // namespace foodweb
