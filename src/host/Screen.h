// The frame a back end shows: 320x200 bytes of palette indexes and a
// palette of 256 entries of 6-bit components, as the display hardware
// holds them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace foodweb {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;

// The screen in bands of eight pixel rows, one per text row: the unit in
// which frames are compared and handed over.
inline constexpr int kBandHeight = 8;
inline constexpr int kBandCount = kScreenHeight / kBandHeight;
inline constexpr int kBandBytes = kBandHeight * kScreenWidth;
static_assert(kBandCount * kBandHeight == kScreenHeight);

// One palette entry, each component 0-63.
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

// What differs from the frame shown before: bit b of `bands` set for each
// band b whose pixels changed, and whether the palette did. The first frame
// after entering graphics mode has every band set.
struct FrameChange {
    static constexpr std::uint32_t kAllBands = (std::uint32_t{1} << kBandCount) - 1;
    std::uint32_t bands = kAllBands;
    bool palette = true;

    // The bands to redraw: all of them when the palette changed.
    std::uint32_t bandsToRedraw() const { return palette ? kAllBands : bands; }
    bool bandChanged(int band) const { return (bandsToRedraw() >> band & 1u) != 0; }
};

// Brings a kept copy of the frame up to date, copying only the bands that
// changed.
inline void copyChangedBands(const ScreenMemory& frame, const FrameChange& change, ScreenMemory& copy) {
    for (int band = 0; band < kBandCount; ++band) {
        if (change.bandChanged(band)) {
            const auto start = static_cast<std::ptrdiff_t>(band) * kBandBytes;
            std::copy_n(frame.begin() + start, kBandBytes, copy.begin() + start);
        }
    }
}

}  // namespace foodweb
