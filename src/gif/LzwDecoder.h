// The LZW decoder of the image data: variable-width codes from
// minCodeSize + 1 up to 12 bits, clear and end codes, a 4096-entry string
// table, and every pixel written to the raster the moment it is decoded.
#pragma once

#include <array>
#include <cstdint>

#include "gif/GifStream.h"
#include "gif/RasterWriter.h"

namespace foodweb {

inline constexpr int kTableSize = 4096;
inline constexpr int kMaxCodeSize = 12;

// One entry of the string table: the string of entry `prefix` followed by
// one pixel. Kept together so that making an entry, and reading one back
// when its string is written, touches one place.
struct LzwEntry {
    // The first 8 pixels of the string (fewer for a shorter string), the
    // first in the lowest byte, for writing a short string whole.
    std::uint64_t head = 0;
    // Where the string stands whole and unbroken on the screen, to be
    // copied from there; -1 where it does not.
    std::int32_t screenOffset = 0;
    std::uint16_t prefix = 0;
    // Pixels in the string, for writing it back to front.
    std::uint16_t length = 0;
};

// The string table. The pixel values kept are the low 8 bits, which is all
// that reaches the screen. Heads and lengths are also set for the codes
// below the clear code, one-pixel strings.
struct LzwTables {
    std::array<LzwEntry, kTableSize> entries{};
    // The pixel each entry adds to its prefix's string.
    std::array<std::uint8_t, kTableSize> suffixTable{};
    // One string's pixels, when it cannot be written straight to the screen.
    std::array<std::uint8_t, kTableSize> outputStack{};
};

// The control codes and starting width for a minimum code size.
struct LzwCodes {
    int minCodeSize = 0;
    int clearCode = 0;
    int endCode = 0;
    int firstFreeCode = 0;
    int initialCodeSize = 0;
};

// Raises the "Overflow" run-time failure for a minCodeSize of 15 or more,
// whose clear code lies outside the 16-bit range.
LzwCodes setUpCodes(std::uint8_t minCodeSize);

// Decodes until the end code, an invalid code, or the raster passing the
// last screen row. Image data that ends first raises "Illegal function call"
// from the stream. Never prints.
void decodeImage(const LzwCodes& codes, LzwTables& tables, GifStream& stream, RasterWriter& raster);

}  // namespace foodweb
