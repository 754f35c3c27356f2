// The LZW decoder of the image data: variable-width codes from
// minCodeSize + 1 up to 12 bits, clear and end codes, a 4096-entry string
// table, and every pixel written to the raster the moment it is decoded,
// into a caller's buffer of indexed pixels. It knows no screen: the loader
// hands it the Console's, and the data sub-blocks of the picture file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "gif/ImageData.h"
#include "gif/IndexedPixels.h"
#include "gif/RasterWriter.h"

namespace foodweb {

inline constexpr int kTableSize = 4096;
inline constexpr int kMaxCodeSize = 12;

// One entry of the string table: the string of entry `prefix` followed by
// one pixel. Kept in two words, so that making an entry, and reading one
// back when its string is written, touches one place with two stores.
// Left uninitialised when made without values (see LzwTables).
struct LzwEntry {
    // The first 8 pixels of the string (fewer for a shorter string), the
    // first in the lowest byte, for writing a short string whole.
    std::uint64_t head;
    // Where the string stands whole and unbroken in the buffer (to be
    // copied from there; -1 where it does not) in the low 24 bits, then
    // the pixel the entry adds to its prefix's string, the prefix entry,
    // and the number of pixels in the string. A place word without an
    // entry's pixel (placeOf) has zeros there.
    std::uint64_t place;

    static std::uint64_t placeOf(int offset, int prefix, int length) {
        return (static_cast<std::uint32_t>(offset) & kOffsetMask) |
               std::uint64_t{static_cast<std::uint16_t>(prefix)} << 32 |
               std::uint64_t{static_cast<std::uint16_t>(length)} << 48;
    }
    // A place word with the entry's pixel added.
    static std::uint64_t withSuffix(std::uint64_t place, std::uint8_t suffix) {
        return place | std::uint64_t{suffix} << kSuffixShift;
    }
    // The same place word with another offset.
    static std::uint64_t movedTo(std::uint64_t place, int offset) {
        return (place & ~std::uint64_t{kOffsetMask}) | (static_cast<std::uint32_t>(offset) & kOffsetMask);
    }
    static int offsetIn(std::uint64_t place) {
        // The low 24 bits, sign-extended: -1 stays -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(place) << 8) >> 8;
    }
    static int prefixIn(std::uint64_t place) { return static_cast<std::uint16_t>(place >> 32); }
    static int lengthIn(std::uint64_t place) { return static_cast<int>(place >> 48); }
    int offset() const { return offsetIn(place); }
    std::uint8_t suffix() const { return static_cast<std::uint8_t>(place >> kSuffixShift); }
    int prefix() const { return prefixIn(place); }
    int length() const { return lengthIn(place); }

    static constexpr std::uint32_t kOffsetMask = 0xFFFFFF;
    static constexpr int kSuffixShift = 24;
};

// The most bytes an image's rows may take to be decoded one after another
// first (see decodeImage): more than a 320x200 screen.
inline constexpr int kContiguousRowsBytes = 1 << 16;
// The most bytes of a buffer an entry's place can point into.
inline constexpr int kMaxBufferBytes = LzwEntry::kOffsetMask / 2;
static_assert(kContiguousRowsBytes <= kMaxBufferBytes);

// The string table. The pixel values kept are the low 8 bits, which is all
// that reaches the buffer. Heads and lengths are also set for the codes
// below the clear code, one-pixel strings. One entry more than codes can
// name takes the entries made while the table is full, so that the
// decoding loop can make one for every code without a test.
//
// Obtained uninitialised (default-initialised by new): decodeImage sets the
// entries below the first free code itself, reads any other entry only
// after making it, and clears an entry that was never made before a code
// after a clear code can bring it into a chain, so that decoding sees the
// all-zero tables a load starts with wherever it could look.
struct LzwTables {
    std::array<LzwEntry, kTableSize + 1> entries;
    // One string's pixels, when it cannot be written straight to the buffer.
    std::array<std::uint8_t, kTableSize> outputStack;
    // An image's rows one after another, for one that is decoded there
    // first (see decodeImage).
    std::array<std::uint8_t, kContiguousRowsBytes> contiguousRows;
};

// The control codes and starting width for a minimum code size.
struct LzwCodes {
    int clearCode = 0;
    int endCode = 0;
    int firstFreeCode = 0;
    int initialCodeSize = 0;
};

// None for a minCodeSize of 15 or more, whose clear code lies outside the
// 16-bit range.
std::optional<LzwCodes> setUpCodes(std::uint8_t minCodeSize);

// Whether an image so placed fills the target in memory order from its
// first byte: whole rows of a target whose rows follow one another, not
// interlaced, from the top row or above. Then the target need not show the
// background before decoding: decoding gives it to every pixel the image
// does not reach.
bool fillsInOrder(const ImagePlacement& placement, const PixelTarget& target);

// Decodes an image so placed onto the target, which shows `background`
// everywhere (except for an image that fills it in order, above), until
// the end code, an invalid code, or the raster passing the target's last
// row. Data that ends first raises the data's own failure (the loader's
// "Illegal function call"); what was decoded before stays on the target.
// Asks the target for its memory once, for an area that holds every pixel
// decoding may write. The target's bytes must fit in a place word's offset
// (kMaxBufferBytes).
void decodeImage(const LzwCodes& codes, LzwTables& tables, ImageData& data, PixelTarget& target,
                 const ImagePlacement& placement, std::uint8_t background);

}  // namespace foodweb
