// The 8x8 text font: one glyph per character code 0-255.
//
// Row 0 is the top row; bit 7 of a row byte is the leftmost pixel. Codes
// without a drawn glyph are blank. The font is our own design and covers at
// least printable ASCII (32-126).
#pragma once

#include <array>
#include <cstdint>

namespace foodweb {

using Glyph = std::array<std::uint8_t, 8>;

const Glyph& glyphFor(unsigned char code);

}  // namespace foodweb
